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
// The same for the user's data: $XDG_DATA_HOME/AApplication/, otherwise
// ~/.local/share/AApplication/.
std::string UserDataDir(const std::string& AApplication);
// The same for the user's settings: $XDG_CONFIG_HOME/AApplication/, otherwise
// ~/.config/AApplication/ ("autostart" names the desktop's autostart folder).
std::string UserConfigDir(const std::string& AApplication);

// Where a program keeps its log files, ending in '/': "Logs/" beside the
// program file (AExeDir ends in '/') when that folder is a directory the
// process may write in, or can be made now; otherwise "Logs/" in the user's
// state folder of AApplication, which is made (mode 0700) when missing. An
// installed program cannot write beside its file; a program in a build tree
// can. Without a known home the folder beside the program file is kept.
std::string ProgramLogDir(const std::string& AExeDir, const std::string& AApplication);

// Splitting a '/'-delimited path: the directory keeps its trailing '/'.
std::string ExtractFileDir(const std::string& APath);   // "/a/b/" of "/a/b/c.d"
std::string ExtractFileName(const std::string& APath);  // "c.d" of "/a/b/c.d"
