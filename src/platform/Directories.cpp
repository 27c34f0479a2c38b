#include "platform/Directories.h"

#include <cerrno>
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

} // namespace

std::string UserStateDir(const std::string& AApplication)
{
    // A relative value is invalid under the XDG rules and is ignored.
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        base = state;
    } else {
        const std::string home = HomeDir();
        if (home.empty()) return {};
        base = home + (home.back() == '/' ? "" : "/") + ".local/state";
    }
    if (base.back() != '/') base += '/';
    return base + AApplication + '/';
}
