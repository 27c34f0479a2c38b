#pragma once
// Paths use '/' and are byte strings in the file system's encoding (UTF-8 on
// Linux); the root of a path stands where the Windows drive root stood.
#include <string>

bool IsExistingDirectory(const std::string& APath);
// Creates the directory and every missing parent. True when the directory
// exists afterwards or nothing had to be done. Raises nothing.
bool ForceDirectoryPath(const std::string& APath);

// Splitting a '/'-delimited path: the directory keeps its trailing '/'.
std::string ExtractFileDir(const std::string& APath);   // "/a/b/" of "/a/b/c.d"
std::string ExtractFileName(const std::string& APath);  // "c.d" of "/a/b/c.d"
