// Holds a list's lock for one scope (internal to the framework core).
#pragma once

#include "veklist.h"

namespace vek {

class ListLock {
public:
    explicit ListLock(PVEK_LIST list) : list_(list), held_(vekListLock(list)) {}
    ~ListLock() {
        if (held_)
            vekListUnlock(list_);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    explicit operator bool() const { return held_; }

private:
    PVEK_LIST list_;
    BOOL held_;
};

} // namespace vek
