// Hashing and checking passwords with Argon2id.
#include "password.h"

#include <sodium.h>

namespace {
// These start at the interactive cost. passwordSetCost changes them, and passwordHash reads them.
unsigned long long gOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t gMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
} // namespace

bool passwordInit() { return sodium_init() >= 0; }

// An unknown name returns false and leaves the cost as it was.
bool passwordSetCost(const std::string& name) {
    if (name == "interactive") {
        gOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        gMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    } else if (name == "moderate") {
        gOps = crypto_pwhash_OPSLIMIT_MODERATE;
        gMem = crypto_pwhash_MEMLIMIT_MODERATE;
    } else if (name == "min") {
        gOps = crypto_pwhash_OPSLIMIT_MIN;
        gMem = crypto_pwhash_MEMLIMIT_MIN;
    } else {
        return false;
    }
    return true;
}

std::string passwordHash(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    // The salt and the cost are encoded in the hash string itself. Verifying therefore needs
    // neither, and a cost change affects only new hashes.
    if (crypto_pwhash_str(out, password.data(), password.size(), gOps, gMem) != 0) return "";
    // The string from libsodium is NUL-terminated and fits the buffer, so it converts directly.
    return out;
}

bool passwordVerify(const std::string& hash, const std::string& password) {
    // Empty or overlong stored text is refused before it reaches libsodium, which expects a
    // terminated string shorter than crypto_pwhash_STRBYTES.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
