#pragma once
// Files as tests read and write them: whole, byte for byte, with no code page
// or line-end conversion. A file that cannot be read reads as empty.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

inline std::string ReadBytes(const std::filesystem::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Does any file under ADir hold ABytes (a secret that must be kept nowhere as text)?
inline bool AnyFileHolds(const std::filesystem::path& ADir, std::string_view ABytes)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ADir, ignored))
        if (entry.is_regular_file() && ReadBytes(entry.path()).find(ABytes) != std::string::npos) return true;
    return false;
}

// Replaces the file with ABytes, making the folders it lies in when missing.
inline void WriteBytes(const std::filesystem::path& APath, std::string_view ABytes)
{
    std::error_code ignored; // a test that wants the write to fail sees it in the file
    if (APath.has_parent_path()) std::filesystem::create_directories(APath.parent_path(), ignored);
    std::ofstream(APath, std::ios::binary) << ABytes;
}

// The file's lines without their LF ends.
inline std::vector<std::string> LinesOf(const std::filesystem::path& APath)
{
    std::vector<std::string> lines;
    std::ifstream in(APath, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
