// What message boxes and common dialogs share in choosing who answers them: a test's policy wins,
// then an automatic answer when the environment asks for one, then the default the UI half
// installs as it loads; without any, a line on standard error stands in for the question.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {

// Whether the environment variable asks for automatic answers ("auto").
inline bool answeredAutomatically(const char* variable) {
    const char* mode = getenv(variable);
    return mode && strcmp(mode, "auto") == 0;
}

// Writes one line (newline included) to standard error at once, so that a script watching the
// program sees the question before the program goes on.
inline void writeAnswerLine(const std::string& line) {
    fputs(line.c_str(), stderr);
    fflush(stderr);
}

// A test's policy and the default one, each empty until installed; any thread may set or read them.
template <typename Policy> class AnswerPolicies {
public:
    void setTest(Policy policy) {
        std::lock_guard<std::mutex> lock(mutex_);
        test_ = std::move(policy);
    }
    void setDefault(Policy policy) {
        std::lock_guard<std::mutex> lock(mutex_);
        default_ = std::move(policy);
    }
    Policy test() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return test_;
    }
    Policy standard() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return default_;
    }

private:
    mutable std::mutex mutex_;
    Policy test_;
    Policy default_;
};

} // namespace platform
