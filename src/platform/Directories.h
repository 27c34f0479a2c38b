#pragma once
// Paths use '/' and are byte strings in the file system's encoding (UTF-8 on
// Linux); the root of a path stands where the Windows drive root stood.
#include <string>

bool IsExistingDirectory(const std::string& APath);
// Creates the directory and every missing parent (with AMode, less the
// umask). True when the directory exists afterwards or nothing had to be done.
// Raises nothing.
bool ForceDirectoryPath(const std::string& APath, unsigned AMode = 0777);

// The user's state folder of an application, ending in '/':
// $XDG_STATE_HOME/AApplication/ when that variable holds an absolute path,
// otherwise ~/.local/state/AApplication/ (the home folder from $HOME, or from
// the user database when $HOME is unset). Empty when no home is known. The
// folder is not created: make it with mode 0700, as the XDG rules ask.
std::string UserStateDir(const std::string& AApplication);

// Splitting a '/'-delimited path: the directory keeps its trailing '/'.
std::string ExtractFileDir(const std::string& APath);   // "/a/b/" of "/a/b/c.d"
std::string ExtractFileName(const std::string& APath);  // "c.d" of "/a/b/c.d"
