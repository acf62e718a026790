// Replays a corpus through a fuzz target without libFuzzer: every file under the folders (or the
// files) named on the command line is fed to the target once. A crash or sanitizer report ends the
// run with a failure; a missing or empty corpus is a failure too, so a renamed folder is noticed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdint.h>
#include <stdio.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void replayFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that a read past the end is caught by the sanitizers.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
}

} // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    for (int i = 1; i < argc; i++) {
        std::filesystem::path root(argv[i]);
        if (std::filesystem::is_regular_file(root)) {
            replayFile(root);
            count++;
            continue;
        }
        if (!std::filesystem::is_directory(root)) {
            fprintf(stderr, "replay: %s is neither a file nor a folder\n", argv[i]);
            return 1;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            replayFile(entry.path());
            count++;
        }
    }
    printf("replayed %zu inputs\n", count);
    return count ? 0 : 1;
}
