// A fresh folder per test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder joined with a name.
    std::string path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

std::vector<unsigned char> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool fileExists(const std::string& path);
