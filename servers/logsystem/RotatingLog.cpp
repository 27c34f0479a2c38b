#include "RotatingLog.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Makes AFolder and the folders above it that are missing, each 0700.
bool MakeFolders(const QByteArray& AFolder)
{
    struct stat info = {};
    if (stat(AFolder.constData(), &info) == 0) return S_ISDIR(info.st_mode);
    const int slash = AFolder.lastIndexOf('/');
    if (slash > 0 && !MakeFolders(AFolder.left(slash))) return false;
    return mkdir(AFolder.constData(), kPrivateFolder) == 0 || errno == EEXIST;
}

// The log's own folder, made when missing and closed to others when an
// earlier version left it open; the folders above it are not the service's.
bool MakePrivateFolder(const QByteArray& AFolder)
{
    if (!MakeFolders(AFolder)) return false;
    struct stat info = {};
    if (stat(AFolder.constData(), &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == geteuid())
        chmod(AFolder.constData(), kPrivateFolder);
    return true;
}

} // namespace

QString LogSystemFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/ZM_LogSystem");
}

QString LogSystemFile() { return LogSystemFolder() + QStringLiteral("/LogSystem.log"); }

TRotatingLog::TRotatingLog(QString APath, qint64 AMaxBytes)
    : FPath(std::move(APath)), FLocalPath(QFile::encodeName(FPath)), FMaxBytes(AMaxBytes)
{
}

TRotatingLog::~TRotatingLog() { Close(); }

bool TRotatingLog::StillThere() const
{
    struct stat info = {};
    return stat(FLocalPath.constData(), &info) == 0 && info.st_dev == FDevice && info.st_ino == FInode;
}

bool TRotatingLog::Open()
{
    if (FFile.IsOpen() && StillThere()) return true;
    Close();
    if (!MakePrivateFolder(QFile::encodeName(QFileInfo(FPath).absolutePath()))) return false;
    // Only a regular file, opened without blocking: a FIFO put in the file's
    // place must not hold the service.
    TRegularFile file;
    if (!file.Open(FLocalPath.toStdString(), O_WRONLY | O_APPEND | O_CREAT, kPrivateFile).Ok()) return false;
    const struct stat& info = file.Info();
    if ((info.st_mode & 077) != 0) fchmod(file.Fd(), kPrivateFile);
    FDevice = info.st_dev;
    FInode = info.st_ino;
    FSize = info.st_size;
    FFile = std::move(file);
    return true;
}

void TRotatingLog::Close()
{
    (void)FFile.Close(); // each line was written whole or reported
}

void TRotatingLog::Rotate()
{
    Close();
    // rename() replaces the previous ".old" in one step.
    rename(FLocalPath.constData(), (FLocalPath + ".old").constData());
}

bool TRotatingLog::Append(const QString& ALine)
{
    if (!Open()) return false;
    if (FSize >= FMaxBytes) {
        Rotate();
        if (!Open()) return false;
    }
    const QByteArray bytes = ALine.toUtf8() + '\n';
    if (WriteAll(FFile.Fd(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) != 0)
        return false;
    FSize += bytes.size();
    return true;
}
