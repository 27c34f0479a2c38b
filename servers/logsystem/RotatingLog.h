#pragma once
// The log service's own text log: UTF-8 lines appended to one file, moved to
// ".old" when it grows past its limit, so the disk it takes is bounded.
#include <QFile>
#include <QString>

// $XDG_STATE_HOME/ZM_LogSystem, or ~/.local/state/ZM_LogSystem when that is
// not set to an absolute path.
QString LogSystemFolder();
// The log file in LogSystemFolder().
QString LogSystemFile();

class TRotatingLog {
public:
    static constexpr qint64 kMaxBytes = 1000000;

    explicit TRotatingLog(QString APath, qint64 AMaxBytes = kMaxBytes);

    // Appends ALine and a line break (one write, so a reader never sees half
    // a line); rotates first when the file has reached the limit. False when
    // the line could not be written.
    bool Append(const QString& ALine);
    const QString& Path() const { return FPath; }

private:
    bool Open();
    void Rotate();

    QString FPath;
    qint64 FMaxBytes;
    QFile FFile;
    qint64 FSize = 0; // kept here, not asked of the file for every line
};
