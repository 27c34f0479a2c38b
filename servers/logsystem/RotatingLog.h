#pragma once
// The log service's own text log: UTF-8 lines appended to one file, moved to
// ".old" when it grows past its limit, so the disk it takes is bounded.
//
// The file is private to the user (0600, and the folders the service makes
// 0700, as the XDG base directory rules ask; a file or a service folder
// found open to others is closed to them). Before each line the file's
// identity is checked: a file that was deleted or replaced (by the user, or a
// rotation of another tool) is opened anew, so no line goes into a file
// nobody can see. Only a regular file is written, and opening never blocks.
#include "platform/RegularFile.h"

#include <QString>

#include <sys/types.h>

// $XDG_STATE_HOME/ZM_LogSystem, or ~/.local/state/ZM_LogSystem when that is
// not set to an absolute path.
QString LogSystemFolder();
// The log file in LogSystemFolder().
QString LogSystemFile();

class TRotatingLog {
public:
    static constexpr qint64 kMaxBytes = 1000000;

    explicit TRotatingLog(QString APath, qint64 AMaxBytes = kMaxBytes);
    ~TRotatingLog();

    TRotatingLog(const TRotatingLog&) = delete;
    TRotatingLog& operator=(const TRotatingLog&) = delete;

    // Appends ALine and a line break (one write, so a reader never sees half
    // a line); rotates first when the file has reached the limit. False when
    // the line could not be written.
    bool Append(const QString& ALine);
    const QString& Path() const { return FPath; }

private:
    // The open file is still the one at the path.
    bool StillThere() const;
    bool Open();
    void Close();
    void Rotate();

    QString FPath;
    QByteArray FLocalPath;
    qint64 FMaxBytes;
    TRegularFile FFile;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    qint64 FSize = 0; // kept here, not asked of the file for every line
};
