#include "app/EmergencyCopy.h"

#include "app/TaskFile.h"
#include "platform/Directories.h"
#include "platform/FileStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEmergencyCopy::TEmergencyCopy(std::string AFolder) : FFolder(std::move(AFolder)) {}

std::string TEmergencyCopy::DefaultFolder()
{
    return UserStateDir("ZM_Tasks");
}

int TEmergencyCopy::ClaimName()
{
    if (FFolder.empty()) return ENOENT; // no home folder to keep it in
    // The state folder is the user's own (0700), as the copy is (0600).
    (void)ForceDirectoryPath(FFolder, 0700); // a failure shows in the claim below
    (void)RemoveStaleTemporaries(FFolder + "tasks-"); // killed sessions' copies half written
    return WithFreeName(FFolder + "tasks-" + FileNameTimeStamp(), ".txt", FPath, [](const std::string& AName) {
        TRegularFile claim; // empty: closed as it is
        return claim.Open(AName, O_WRONLY | O_CREAT | O_EXCL, 0600).Errno;
    });
}

int TEmergencyCopy::Write(std::string_view ABytes)
{
    if (!FClaimed) {
        if (const int error = ClaimName()) return error;
        FClaimed = true;
    }
    const int error = ReplaceFileContents(FPath, ABytes).Errno;
    if (error && ::access(FPath.c_str(), F_OK) == 0) {
        // An empty claim holds nothing worth keeping; the next need claims anew.
        struct stat info {};
        if (::stat(FPath.c_str(), &info) == 0 && info.st_size == 0) {
            ::unlink(FPath.c_str());
            FClaimed = false;
        }
    }
    return error;
}
