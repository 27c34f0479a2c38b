/*
 * Finds the user's data folder, creates it if needed and makes it the current directory, so that
 * relative paths used afterwards resolve inside it.
 */
#include "app/DataHome.h"

#include "platform/FileErrors.h"
#include "platform/Directories.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

bool HasDataHomeSwitch(const std::vector<std::string>& AParams)
{
    return std::find(AParams.begin(), AParams.end(), kDataHomeSwitch) != AParams.end();
}

int EnterDataHome(std::string& AFolder)
{
    AFolder = UserDataDir("ZM_Tasks");
    if (AFolder.empty()) return ENOENT;
    // Cleared so that an old error is not reported: a failure that sets no errno leaves 0 and
    // becomes ENOTDIR.
    errno = 0;
    // A name that exists but is no folder fails its making with EEXIST.
    if (!ForceDirectoryPath(AFolder, 0700)) return errno == 0 || errno == EEXIST ? ENOTDIR : errno;
    return ::chdir(AFolder.c_str()) == 0 ? 0 : errno;
}

QString DataHomeFailureText(const std::string& AFolder, int AErrno)
{
    if (AFolder.empty())
        return QStringLiteral("Не удалось найти домашнюю папку пользователя, в которой хранятся задания.");
    return QStringLiteral("Не удалось открыть папку заданий «%1»: %2.")
        .arg(QString::fromStdString(AFolder), QString::fromStdString(ErrnoText(AErrno)));
}
