// Mail servers' replies as the POP3 checker and the SMTP sender meet them: the same conversations
// the mail code runs, fed the server's bytes in chunks of random size, with links that check what
// the conversation asks for (single-line commands, nothing after its end, one ending only). The
// first byte chooses the protocol and the login, the second the chunk sizes. A POP3 account is
// checked twice with the same replies, as a second check finds the listing of the first.
#include "mail_pop_talk.h"
#include "mail_smtp_talk.h"

#include "veklist.h"

#include "fuzz_chunks.h"
#include "fuzz_fail.h"

#include <stdint.h>
#include <string.h>

using namespace vek::mail;

namespace {

// Mostly a few bytes at a time, now and then a handful of lines at once.
constexpr size_t kChunkSpans[] = {600, 8};

// Hands `data` to the conversation in chunks until it is over; `between` runs after each chunk.
template <typename Talk, typename Between>
void feedInChunks(Talk& talk, const uint8_t* data, size_t size, uint8_t seed, Between between) {
    FuzzChunks chunks(seed, kChunkSpans);
    for (size_t at = 0; at < size && !talk.over();) {
        size_t n = chunks.next();
        if (n > size - at) n = size - at;
        talk.feed((const char*)data + at, n);
        at += n;
        between();
    }
}

void checkCommand(const std::string& line) {
    if (line.find_first_of("\r\n") != std::string::npos) VEK_FUZZ_FAIL(); // a smuggled command
}

class PopProbe : public PopLink {
public:
    void command(const std::string& line) override {
        if (closed) VEK_FUZZ_FAIL();
        checkCommand(line);
    }
    void progress(WPARAM step) override {
        if (failures || done) VEK_FUZZ_FAIL();
        if (step == VEK_POP_STEP_DONE) done = true;
    }
    void close() override {
        if (closed) VEK_FUZZ_FAIL();
        closed = true;
    }
    void failed(WPARAM code, LPCSTR text) override {
        if (!closed || done || failures || !text) VEK_FUZZ_FAIL();
        failures++;
        // The owner reads the reply as a C string, whatever bytes the server put into it.
        if (strlen(text) > kMaxLine + 2) VEK_FUZZ_FAIL();
    }
    bool closed = false;
    bool done = false;
    int failures = 0;
};

void checkListing(const VEK_POP_ACCOUNT& account) {
    PVEK_LIST messages = account.pMessages;
    if (!messages) return;
    if (messages->count > account.dwCount) VEK_FUZZ_FAIL();
    for (int i = 0; i < (int)messages->count; i++) {
        auto* m = (PVEK_POP_MESSAGE)vekListGetIndex(messages, i);
        if (!m || m->dwNumber == 0) VEK_FUZZ_FAIL();
    }
}

void popCheck(VEK_POP_ACCOUNT& account, const uint8_t* data, size_t size, uint8_t seed) {
    PopProbe probe;
    PopTalk talk(&account, probe);
    feedInChunks(talk, data, size, seed, [] {});
    // The server hangs up after its last byte.
    talk.fail(VEK_POP_ERR_NETWORK, "WSAEDISCON");
    if (!probe.closed || probe.done == (probe.failures == 1)) VEK_FUZZ_FAIL();
    if (account.dwState != kPopFinished) VEK_FUZZ_FAIL();
    checkListing(account);
}

class SmtpProbe : public SmtpLink {
public:
    void sendLine(const std::string& line) override {
        if (over) VEK_FUZZ_FAIL();
        checkCommand(line);
    }
    void progress(WPARAM step) override {
        if (over) VEK_FUZZ_FAIL();
    }
    void startText() override {
        if (over || textAsked) VEK_FUZZ_FAIL();
        textAsked = true;
    }
    void failed(WPARAM code, const std::string& text) override {
        if (over) VEK_FUZZ_FAIL();
        over = true;
    }
    void finished() override {
        if (over || !textAsked) VEK_FUZZ_FAIL();
        over = true;
    }
    bool over = false;
    bool textAsked = false;
};

void smtpSend(uint8_t options, const uint8_t* data, size_t size, uint8_t seed) {
    VEK_SMTP smtp = {};
    char sender[] = "Sam <sam@example.test>";
    char recipient[] = "tuser@example.test";
    char user[] = "sam";
    char password[] = "secret";
    smtp.szSender = sender;
    smtp.szRecipient = recipient;
    if (options & 2) smtp.szPassword = password;
    if (options & 4) smtp.szUser = user;
    SmtpProbe probe;
    SmtpTalk talk(&smtp, probe);
    // The text goes out between two reads; what the server says meanwhile is not an answer.
    feedInChunks(talk, data, size, seed, [&] {
        if (talk.sendingText()) talk.textSent();
    });
    talk.fail(VEK_SMTP_ERR_NETWORK, "WSAEDISCON");
    if (!probe.over || !talk.over()) VEK_FUZZ_FAIL();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint8_t options = data[0];
    uint8_t seed = data[1];
    data += 2;
    size -= 2;
    if (options & 1) {
        smtpSend(options, data, size, seed);
        return 0;
    }
    VEK_POP_ACCOUNT account = {};
    char user[] = "tuser";
    char password[] = "tpass";
    account.dwTag = VEK_POP_TAG;
    account.szUser = user;
    account.szPassword = password;
    popCheck(account, data, size, seed);
    popCheck(account, data, size, (uint8_t)(seed + 1));
    vekListClose(account.pMessages);
    return 0;
}
