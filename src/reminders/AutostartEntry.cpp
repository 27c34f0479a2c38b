#include "reminders/AutostartEntry.h"

#include "platform/Directories.h"

#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const std::string kDesktopId = ZM_DESKTOP_ID;
// The switch the menu entry starts the program with: its tasks are then the
// ones in the user's data folder, wherever the session starts it.
constexpr const char* kDataHomeArgument = "--data-home";

// Bytes that are not UTF-8 come back changed (as replacement characters).
bool IsValidUtf8(const std::string& AText) { return QString::fromStdString(AText).toStdString() == AText; }

bool HasControl(const std::string& AText)
{
    for (const unsigned char c : AText)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// A string value of a desktop entry: a backslash stands for itself only doubled.
std::string StringValue(const std::string& AText)
{
    std::string value;
    for (const char c : AText) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// One argument of the Exec key: as it stands when plain, otherwise quoted with
// its reserved characters escaped; then as a string value, with % doubled.
std::string ExecArgument(const std::string& AArgument)
{
    const bool plain = AArgument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-") ==
                       std::string::npos;
    std::string quoted;
    if (plain) {
        quoted = AArgument;
    } else {
        quoted = "\"";
        for (const char c : AArgument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    std::string value;
    for (const char c : StringValue(quoted)) {
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

std::string ErrnoReason(int AErrno) { return std::strerror(AErrno); }

} // namespace

std::string AutostartEntryPath()
{
    const std::string folder = UserConfigDir("autostart");
    return folder.empty() ? std::string() : folder + kDesktopId + ".desktop";
}

std::string AutostartEntryText(const std::string& AProgram)
{
    if (AProgram.empty() || AProgram.front() != '/' || HasControl(AProgram) || !IsValidUtf8(AProgram)) return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Task Management\n"
           "Name[ru]=Управление заданиями\n"
           "Comment=Reminds you when your tasks start\n"
           "Comment[ru]=Напоминает о начале заданий\n"
           "Icon=" + kDesktopId + "\n"
           "TryExec=" + StringValue(AProgram) + "\n"
           "Exec=" + ExecArgument(AProgram) + " " + kDataHomeArgument + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

TAutostartResult WriteAutostartEntry(const std::string& AProgram)
{
    TAutostartResult result{false, AutostartEntryPath(), {}};
    if (result.Path.empty()) {
        result.Reason = "no home folder is known";
        return result;
    }
    const std::string text = AutostartEntryText(AProgram);
    if (text.empty()) {
        result.Reason = "the program's path cannot be named in a desktop entry: " + AProgram;
        return result;
    }
    const std::string folder = ExtractFileDir(result.Path);
    if (!ForceDirectoryPath(folder, 0700)) {
        result.Reason = ErrnoReason(errno);
        return result;
    }
    QSaveFile file(QString::fromStdString(result.Path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        result.Reason = file.errorString().toStdString();
        return result;
    }
    result.Ok = true;
    return result;
}

TAutostartResult RemoveAutostartEntry()
{
    TAutostartResult result{false, AutostartEntryPath(), {}};
    // Without a home folder there is no entry to remove.
    if (!result.Path.empty() && unlink(result.Path.c_str()) != 0 && errno != ENOENT) {
        result.Reason = ErrnoReason(errno);
        return result;
    }
    result.Ok = true;
    return result;
}

TAutostartResult ApplyStartAtLogin(bool AStartAtLogin, const std::string& AProgram)
{
    return AStartAtLogin ? WriteAutostartEntry(AProgram) : RemoveAutostartEntry();
}
