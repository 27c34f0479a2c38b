/*
 * Reads the program's own path and arguments from Linux's /proc/self entries; what cannot be read
 * comes back empty.
 */
#include "platform/ProcessInfo.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

std::string ProgramFilePath()
{
    // readlink does not say how long the target is: grow until it fits.
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // A result that fills the buffer may have been cut short, so a path of exactly 256 bytes
        // takes a second round with 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> CommandLineParams()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> result;
    std::size_t start = 0;
    bool first = true; // argv[0], the program
    while (start < text.size()) {
        // Each argument ends in a NUL, and empty ones are kept: prog, NUL, -a, NUL, NUL gives "-a"
        // and "".
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        if (!first) result.push_back(text.substr(start, end - start));
        first = false;
        start = end + 1;
    }
    return result;
}
