// Fetching another library's entry table on first use: a table of a size other than ours means
// that library comes from another build of the layer, and every call through it would go astray.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace platform {

// The table `handOut` gives for our size of Entries, fetched once; stops the program with a line
// naming `library` when that library hands out none.
template <typename Entries>
const Entries& fetchedEntries(const Entries* (*handOut)(size_t), const char* library) {
    static const Entries* const entries = [&] {
        const Entries* table = handOut(sizeof(Entries));
        if (!table) {
            std::fprintf(stderr, "vek2: %s is from another build of the layer\n", library);
            std::abort();
        }
        return table;
    }();
    return *entries;
}

} // namespace platform
