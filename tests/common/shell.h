// Runs a shell command and gives what it wrote to its standard output.
#pragma once
#include <stdio.h>

#include <string>

inline std::string RunShell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}
