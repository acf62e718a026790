// For targets whose parser reads a file: the input is written to a file of this process's own in
// the temporary folder, and removed when the process ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdint.h>
#include <string>
#include <unistd.h>

class FuzzFile {
public:
    explicit FuzzFile(const char* szName) {
        dir_ = std::filesystem::temp_directory_path() / ("vekfuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / szName).string();
    }
    ~FuzzFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Writes the input and returns the file's path.
    const char* write(const uint8_t* data, size_t size) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        if (size) out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
        return path_.c_str();
    }

private:
    std::filesystem::path dir_;
    std::string path_;
};
