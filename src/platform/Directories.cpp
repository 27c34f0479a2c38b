#include "platform/Directories.h"

#include <cerrno>
#include <sys/stat.h>

bool IsExistingDirectory(const std::string& APath)
{
    struct stat status {};
    return !APath.empty() && stat(APath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ForceDirectoryPath(const std::string& APath)
{
    if (APath.empty()) return true;
    std::string path = APath;
    if (path.back() == '/') path.pop_back();
    if (IsExistingDirectory(path)) return true;
    // The root ("/" stripped to "") is its own parent. Short paths are not
    // taken as roots as drive names were: "ab" is a folder to create.
    const std::string parent = ExtractFileDir(path);
    if (parent == path || path.empty()) return true;
    if (!ForceDirectoryPath(parent)) return false;
    if (mkdir(path.c_str(), 0777) == 0) return true;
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
