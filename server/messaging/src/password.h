// Passwords are kept only as slow salted hashes (Argon2id through libsodium). Hashing and checking
// take tens of milliseconds by design, so the server runs them off its event loop.
#pragma once

#include <string>

// Must run once before the calls below; false when libsodium cannot start.
bool passwordInit();
// Cost names: "interactive" (the default), "moderate", "min" (tests and load runs only).
bool passwordSetCost(const std::string& name);
// The hash string to store, or empty on failure (out of memory).
std::string passwordHash(const std::string& password);
bool passwordVerify(const std::string& hash, const std::string& password);
