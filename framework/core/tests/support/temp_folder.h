// A fresh folder per test, removed with everything in it afterwards.
#pragma once

#include <vektest_support.h>

#include <string>
#include <vector>

class TempFolder {
public:
    // The folder joined with a name.
    std::string path(const std::string& name) const { return folder_.path().string() + "/" + name; }

private:
    vektest::TempFolder folder_{"vekcore"};
};

std::vector<unsigned char> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool fileExists(const std::string& path);
