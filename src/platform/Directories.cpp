#include "platform/Directories.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsExistingDirectory(const std::string& APath)
{
    struct stat status {};
    return !APath.empty() && stat(APath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ForceDirectoryPath(const std::string& APath, unsigned AMode)
{
    if (APath.empty()) return true;
    std::string path = APath;
    if (path.back() == '/') path.pop_back();
    if (IsExistingDirectory(path)) return true;
    // The root ("/" stripped to "") is its own parent. Short paths are not
    // taken as roots as drive names were: "ab" is a folder to create.
    const std::string parent = ExtractFileDir(path);
    if (parent == path || path.empty()) return true;
    if (!ForceDirectoryPath(parent, AMode)) return false;
    if (mkdir(path.c_str(), static_cast<mode_t>(AMode)) == 0) return true;
    return errno == EEXIST && IsExistingDirectory(path); // made meanwhile by someone else
}

std::string ExtractFileDir(const std::string& APath)
{
    const std::size_t slash = APath.rfind('/');
    return slash == std::string::npos ? std::string() : APath.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& APath)
{
    const std::size_t slash = APath.rfind('/');
    return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

namespace {

std::string HomeDir()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// AApplication's folder under the base folder that AVariable names, or under
// AFallback in the home folder.
std::string XdgUserDir(const char* AVariable, const char* AFallback, const std::string& AApplication)
{
    // A relative value is invalid under the XDG rules and is ignored.
    std::string base;
    if (const char* value = std::getenv(AVariable); value && value[0] == '/') {
        base = value;
    } else {
        const std::string home = HomeDir();
        if (home.empty()) return {};
        base = home + (home.back() == '/' ? "" : "/") + AFallback;
    }
    if (base.back() != '/') base += '/';
    return base + AApplication + '/';
}

// A directory the process may make files in: one that exists and grants it,
// or one made now in a folder that does.
bool IsOrBecomesWritableDirectory(const std::string& APath)
{
    if (mkdir(APath.c_str(), 0777) == 0) return true;
    return errno == EEXIST && IsExistingDirectory(APath) && faccessat(AT_FDCWD, APath.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

std::string UserStateDir(const std::string& AApplication)
{
    return XdgUserDir("XDG_STATE_HOME", ".local/state", AApplication);
}

std::string UserDataDir(const std::string& AApplication)
{
    return XdgUserDir("XDG_DATA_HOME", ".local/share", AApplication);
}

std::string UserConfigDir(const std::string& AApplication)
{
    return XdgUserDir("XDG_CONFIG_HOME", ".config", AApplication);
}

std::string ProgramLogDir(const std::string& AExeDir, const std::string& AApplication)
{
    const std::string beside = AExeDir + "Logs/";
    if (IsOrBecomesWritableDirectory(beside.substr(0, beside.size() - 1))) return beside;
    const std::string state = UserStateDir(AApplication);
    if (state.empty()) return beside;
    ForceDirectoryPath(state, 0700); // a failure loses the lines later, as beside the program
    return state + "Logs/";
}
