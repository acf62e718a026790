// Test hooks that record the common dialogs a program opens and answer them in turn.
#include "vektest.h"

#include "../base/text_out.h"
#include "../ui/dialogs/common_dialog_policy.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

using namespace platform::dialogs;

namespace {

using platform::copyTextOut;

// One entry per dialog the policy answered: `kind` is the request's kind cast to UINT, `title` is
// the request's title, and `start` is the one line describeRequest builds from the request.
struct Recorded {
    UINT kind;
    std::string title;
    std::string start;
};

// Guards both gAnswers and gRecorded, which the installed policy and the test's own calls both
// touch.
std::mutex gMutex;
std::deque<std::string> gAnswers;
std::vector<Recorded> gRecorded;

// Records the request and takes the oldest queued answer under the lock, then parses outside it.
// With the queue empty, `given` stays empty, and the header documents an empty answer as a cancel.
CommonDialogAnswer answerNext(const CommonDialogRequest& request) {
    std::string given;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gRecorded.push_back(Recorded{static_cast<UINT>(request.kind), request.title,
                                     describeRequest(request)});
        if (!gAnswers.empty()) {
            given = gAnswers.front();
            gAnswers.pop_front();
        }
    }
    CommonDialogAnswer answer;
    parseAnswer(request.kind, given, request, &answer);
    return answer;
}

} // namespace

// Clears the queue and the records before installing the policy, so answers queued earlier are
// dropped; queue answers after this call.
void VekTestCommonDialogRecord(void) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gAnswers.clear();
        gRecorded.clear();
    }
    setTestCommonDialogPolicy(answerNext);
}

void VekTestCommonDialogAnswer(LPCSTR answer) {
    std::lock_guard<std::mutex> lock(gMutex);
    // NULL is queued as an empty string, so it still uses one turn of the queue and cancels that
    // dialog.
    gAnswers.push_back(answer ? answer : "");
}

// Leaves the queued answers and records in place, so Count and Get still read the last run after
// this.
void VekTestCommonDialogStop(void) {
    setTestCommonDialogPolicy(nullptr);
}

int VekTestCommonDialogCount(void) {
    std::lock_guard<std::mutex> lock(gMutex);
    return static_cast<int>(gRecorded.size());
}

BOOL VekTestCommonDialogGet(int index, UINT* kind, LPSTR title, int titleSize, LPSTR start,
                            int startSize) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Negative indexes are rejected before the size_t cast, so the cast cannot wrap into a huge
    // valid-looking index.
    if (index < 0 || static_cast<size_t>(index) >= gRecorded.size()) return FALSE;
    const Recorded& r = gRecorded[static_cast<size_t>(index)];
    if (kind) *kind = r.kind;
    copyTextOut(r.title, title, titleSize);
    copyTextOut(r.start, start, startSize);
    return TRUE;
}
