#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The whole content of the file at `path`, or "" when it cannot be read.
inline std::string ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
