#include "RotatingLog.h"

#include <QDir>
#include <QFileInfo>

QString LogSystemFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/ZM_LogSystem");
}

QString LogSystemFile() { return LogSystemFolder() + QStringLiteral("/LogSystem.log"); }

TRotatingLog::TRotatingLog(QString APath, qint64 AMaxBytes) : FPath(std::move(APath)), FMaxBytes(AMaxBytes) {}

bool TRotatingLog::Open()
{
    if (FFile.isOpen()) return true;
    QDir().mkpath(QFileInfo(FPath).absolutePath());
    FFile.setFileName(FPath);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    FSize = FFile.size();
    return true;
}

void TRotatingLog::Rotate()
{
    FFile.close();
    const QString old = FPath + QStringLiteral(".old");
    QFile::remove(old);
    QFile::rename(FPath, old);
}

bool TRotatingLog::Append(const QString& ALine)
{
    if (!Open()) return false;
    if (FSize >= FMaxBytes) {
        Rotate();
        if (!Open()) return false;
    }
    const QByteArray bytes = ALine.toUtf8() + '\n';
    const qint64 written = FFile.write(bytes);
    if (written > 0) FSize += written;
    return written == bytes.size();
}
