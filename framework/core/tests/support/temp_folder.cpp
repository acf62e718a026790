// Reading and writing the files of a test's own folder.
#include "temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty vector: the stream iterator then starts at its end.
std::vector<unsigned char> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // trunc discards any earlier content, so an empty vector leaves an empty file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

bool fileExists(const std::string& path) {
    return fs::exists(path);
}
