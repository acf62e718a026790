// The POP3 conversation: log in, STAT, LIST when the mailbox changed, then each message's header
// lines by TOP (or RETR where the server has no TOP), line by line as the server's bytes arrive.
#include "mail_pop_talk.h"

#include "vekutil.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace vek::mail {
namespace {

// Replies and header names are matched without regard to case.
bool startsWith(std::string_view line, const char* prefix) {
    size_t n = strlen(prefix);
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; i++) {
        if (toupper((unsigned char)line[i]) != toupper((unsigned char)prefix[i])) return false;
    }
    return true;
}

void freeMessage(LPVOID pRecord) {
    auto* m = (PVEK_POP_MESSAGE)pRecord;
    vekFree(m->szFrom);
    vekFree(m->szTo);
    vekFree(m->szSubject);
    vekFree(m->szDate);
}

void keepHeader(LPSTR* field, std::string_view value) {
    size_t skip = 0;
    while (skip < value.size() && (value[skip] == ' ' || value[skip] == '\t'))
        skip++;
    vekFree(*field);
    *field = heapCopy(value.substr(skip));
}

} // namespace

PopTalk::PopTalk(PVEK_POP_ACCOUNT account, PopLink& link) : account_(account), link_(link) {
    account_->dwState = kPopAwaitGreeting;
}

void PopTalk::feed(const char* data, size_t size) {
    reader_.feed(data, size, [&](std::string_view line) {
        if (over_) return false;
        onLine(line);
        return true;
    });
}

void PopTalk::send(const std::string& command) {
    link_.command(command);
}

// Ends the conversation: QUIT, and the connection is let go.
void PopTalk::endCheck() {
    over_ = true;
    send("QUIT");
    account_->dwState = kPopFinished;
    link_.close();
}

void PopTalk::fail(WPARAM code, std::string_view text) {
    if (over_) return;
    reply_.assign(text);
    if (code != VEK_POP_ERR_NETWORK) reply_ += "\r\n";
    endCheck();
    link_.failed(code, reply_.c_str());
}

void PopTalk::finish() {
    endCheck();
    link_.progress(VEK_POP_STEP_DONE);
}

void PopTalk::forgetListing() {
    account_->dwCurrent = 0;
    if (account_->pMessages) vekListFreeAll(account_->pMessages);
}

PVEK_POP_MESSAGE PopTalk::currentMessage() const {
    return (PVEK_POP_MESSAGE)vekListGetIndex(account_->pMessages, (int)account_->dwCurrent);
}

// Asks for the headers of the current message, or finishes when none is left.
void PopTalk::askHeaders() {
    PVEK_POP_MESSAGE m = currentMessage();
    while (m && m->bHeaders) {
        account_->dwCurrent++;
        m = currentMessage();
    }
    if (!m) return finish();
    bodyReached_ = false;
    account_->dwState = kPopHeadersAsked;
    char command[64];
    snprintf(command, sizeof command, useRetr_ ? "RETR %lu" : "TOP %lu 0",
             (unsigned long)m->dwNumber);
    send(command);
}

void PopTalk::onStat(std::string_view line) {
    if (!startsWith(line, "+OK")) return fail(VEK_POP_ERR_STAT, line);
    std::string rest(line.substr(3));
    char* end = NULL;
    unsigned long count = strtoul(rest.c_str(), &end, 10);
    if (end == rest.c_str() || (*end != ' ' && *end != '\0')) return fail(VEK_POP_ERR_STAT, line);
    unsigned long size = strtoul(end, NULL, 10);
    account_->dwCount = (DWORD)count;
    if (count == 0) {
        // An emptied mailbox keeps no listing, and its next message is news whatever its size:
        // remembering the old size would take a new mailbox of that size for the old one.
        forgetListing();
        account_->dwMailboxSize = 0;
        return finish();
    }
    if (size == account_->dwMailboxSize) return finish();
    account_->dwMailboxSize = (DWORD)size;
    // Numbers hold within one session only: the new listing replaces the old one.
    forgetListing();
    account_->dwState = kPopListSent;
    send("LIST");
    link_.progress(VEK_POP_STEP_STAT);
}

void PopTalk::onListLine(std::string_view line, bool end) {
    if (end) {
        multiLine_ = false;
        return askHeaders();
    }
    std::string text(line);
    unsigned long number = strtoul(text.c_str(), NULL, 10);
    PVEK_LIST messages = account_->pMessages;
    if (number == 0 || !messages || messages->count >= account_->dwCount) return;
    auto* m = (PVEK_POP_MESSAGE)vekListAlloc(messages, sizeof(VEK_POP_MESSAGE));
    if (m) m->dwNumber = (DWORD)number;
}

void PopTalk::onHeaderLine(std::string_view line, bool end) {
    PVEK_POP_MESSAGE m = currentMessage();
    if (end) {
        multiLine_ = false;
        if (m) m->bHeaders = TRUE;
        account_->dwCurrent++;
        return askHeaders();
    }
    if (bodyReached_ || !m) return;
    if (line.empty()) {
        bodyReached_ = true; // what follows is the body of a whole message
        return;
    }
    struct Field {
        const char* name;
        LPSTR* target;
    };
    const Field fields[] = {{"Subject:", &m->szSubject},
                           {"Date:", &m->szDate},
                           {"From:", &m->szFrom},
                           {"To:", &m->szTo}};
    for (const Field& f : fields) {
        if (startsWith(line, f.name)) return keepHeader(f.target, line.substr(strlen(f.name)));
    }
}

// One line of the server's talk.
void PopTalk::onLine(std::string_view line) {
    if (multiLine_) {
        // The lone dot ends the lines; a line of the text that begins with a dot comes with a
        // second one in front.
        bool end = line == ".";
        if (!end && !line.empty() && line[0] == '.') line.remove_prefix(1);
        if (account_->dwState == kPopListSent) return onListLine(line, end);
        return onHeaderLine(line, end);
    }
    bool ok = startsWith(line, "+OK");
    switch (account_->dwState) {
    case kPopAwaitGreeting:
        if (!ok) return fail(VEK_POP_ERR_LOGIN, line);
        account_->dwState = kPopUserSent;
        send(std::string("USER ") + account_->szUser);
        return link_.progress(VEK_POP_STEP_USER);
    case kPopUserSent:
        if (!ok) return fail(VEK_POP_ERR_LOGIN, line);
        account_->dwState = kPopPassSent;
        send(std::string("PASS ") + account_->szPassword);
        return link_.progress(VEK_POP_STEP_PASS);
    case kPopPassSent:
        if (!ok) return fail(VEK_POP_ERR_LOGIN, line);
        account_->dwState = kPopStatSent;
        send("STAT");
        return link_.progress(VEK_POP_STEP_STAT);
    case kPopStatSent:
        return onStat(line);
    case kPopListSent:
        if (!ok) return fail(VEK_POP_ERR_LIST, line);
        if (!account_->pMessages) {
            account_->pMessages = vekListCreate();
            if (account_->pMessages) vekListSetCleanup(account_->pMessages, freeMessage);
        }
        multiLine_ = true;
        return;
    case kPopHeadersAsked:
        if (ok) {
            multiLine_ = true;
            return;
        }
        // TOP is optional in POP3: a server without it gives the whole message instead.
        if (!useRetr_) {
            useRetr_ = true;
            return askHeaders();
        }
        return fail(VEK_POP_ERR_TOP, line);
    }
}

} // namespace vek::mail
