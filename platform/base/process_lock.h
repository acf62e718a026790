// The cross-process half of a named mutex: lock files in a per-user runtime folder. Every process
// that has the name open holds a shared lock on "<name>.open", so the name exists exactly while
// some process has it open; ownership is an exclusive lock on "<name>.own". The kernel drops both
// when a process dies, and a marker byte in the owner file tells the next owner that its
// predecessor never released it. The last process to close the name removes its files.
#pragma once

#include <memory>
#include <string>

namespace platform {

class ProcessLock {
public:
    // Opens the name; `existed` says whether another process already had it open. Null on failure
    // (the last error is set).
    static std::unique_ptr<ProcessLock> open(const std::string& name, bool* existed);
    // True when a process has the name open now.
    static bool exists(const std::string& name);
    ~ProcessLock();

    // Takes ownership without blocking; true when this process now owns it (or already did).
    bool tryLock();
    // True once after tryLock when the previous owner died, or gave it up without releasing.
    bool takeAbandoned();
    // Gives ownership back; `clean` false leaves it marked as abandoned.
    void unlock(bool clean = true);
    bool locked() const { return locked_; }

private:
    ProcessLock(std::string stem, int openFd, int ownFd)
        : stem_(std::move(stem)), openFd_(openFd), ownFd_(ownFd) {}
    std::string stem_; // the lock files' common path
    int openFd_;
    int ownFd_;
    bool locked_ = false;
    bool abandoned_ = false;
};

} // namespace platform
