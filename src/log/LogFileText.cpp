#include "log/LogFileText.h"

#include "log/FormatOrRaw.h"
#include "log/unGlobals.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/Directories.h"
#include "platform/NeverRaises.h"
#include "platform/ProcessInfo.h"
#include "platform/RegularFile.h"
#include "platform/RegionalSettings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kUnknownTypeLabel = " UNCNOWN ";
constexpr std::size_t kRuleLength = 61;
constexpr std::size_t kTimeStampLength = 23;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kKeptLineCapacity = 1 << 16;

// Opened for each line, so a file moved away (rotated, removed) is made anew.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_CREAT;

// The rest of ASource, copied to ADest; 0 or the errno of the failure.
int CopyContent(int ASource, int ADest)
{
    char buffer[1 << 16];
    while (true) {
        const ssize_t read = ::read(ASource, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return errno;
        if (read == 0) return 0;
        if (const int error = WriteAll(ADest, {buffer, static_cast<std::size_t>(read)})) return error;
    }
}

// ---- where the files lie --------------------------------------------------------

// APath with its file name's extension replaced by AExtension (added when the
// name has none).
std::string ChangeFileExt(const std::string& APath, std::string_view AExtension)
{
    const std::size_t dot = APath.rfind('.');
    const std::size_t slash = APath.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string result = APath.substr(0, hasExtension ? dot : APath.size());
    result += AExtension;
    return result;
}

std::string JoinPath(std::string_view ADirectory, const std::string& AName)
{
    std::string result(ADirectory);
    if (result.back() != '/') result.push_back('/');
    result += AName;
    return result;
}

// A name without a directory part lies in the program's directory, and a
// relative path under ADirectory when that is given.
std::string PlacePath(const std::string& AName, const std::string& ADirectory)
{
    std::string path = AName.find('/') == std::string::npos ? ExtractFileDir(ProgramFilePath()) + AName : AName;
    if (!ADirectory.empty() && !path.empty() && path.front() != '/') path = JoinPath(ADirectory, path);
    return path;
}

// The file a line goes to and its old file, from WriteLogLine's names: the
// defaults for empty names, then placed.
struct TLogFiles {
    std::string Path;
    std::string OldPath;
};

TLogFiles PlaceLogFiles(const std::string& AFileName, const std::string& AOldFileName, const std::string& ADirectory)
{
    const std::string fileName = AFileName.empty() ? ChangeFileExt(ProgramFilePath(), ".log") : AFileName;
    const std::string oldFileName = AOldFileName.empty() ? fileName + ".old" : AOldFileName;
    return {PlacePath(fileName, ADirectory), PlacePath(oldFileName, ADirectory)};
}

// ---- the line ---------------------------------------------------------------------

// Two digits of AValue (0..99).
char* WriteTwoDigits(char* AOut, int AValue)
{
    AOut[0] = static_cast<char>('0' + AValue / 10);
    AOut[1] = static_cast<char>('0' + AValue % 10);
    return AOut + 2;
}

// "yyyy.mm.dd hh:nn:ss:zzz", ':' being the locale's time separator.
void AppendTimeStamp(std::string& ALine, const TDateTimeParts& AParts)
{
    const char16_t wideSeparator = FormatSettings().TimeSeparator;
    char separator[8] = {static_cast<char>(wideSeparator)};
    std::size_t separatorLength = 1;
    if (wideSeparator >= 0x80) { // rare: one character, but maybe more than one byte
        const std::string narrow = WideToAnsi(std::u16string_view(&wideSeparator, 1));
        separatorLength = std::min(narrow.size(), sizeof separator);
        std::copy_n(narrow.data(), separatorLength, separator);
    }
    char stamp[kTimeStampLength + 3 * sizeof separator];
    // The parts come decoded: years 1..9999, milliseconds 0..999.
    char* out = WriteTwoDigits(WriteTwoDigits(stamp, AParts.Year / 100), AParts.Year % 100);
    *out++ = '.';
    out = WriteTwoDigits(out, AParts.Month);
    *out++ = '.';
    out = WriteTwoDigits(out, AParts.Day);
    *out++ = ' ';
    out = WriteTwoDigits(out, AParts.Hour);
    out = std::copy_n(separator, separatorLength, out);
    out = WriteTwoDigits(out, AParts.Minute);
    out = std::copy_n(separator, separatorLength, out);
    out = WriteTwoDigits(out, AParts.Second);
    out = std::copy_n(separator, separatorLength, out);
    *out++ = static_cast<char>('0' + AParts.MilliSecond / 100);
    out = WriteTwoDigits(out, AParts.MilliSecond % 100);
    ALine.append(stamp, out);
}

// The vocabulary's labels and codes are ASCII, which every ANSI code page the
// platform accepts keeps as it is: narrowed once, they hold for any of them.
template <std::size_t N>
std::array<std::string, N> NarrowTable(const TNameTable<N>& ATable)
{
    std::array<std::string, N> result;
    for (std::size_t i = 0; i < N; ++i) result[i] = ATable.Ansi(i);
    return result;
}

std::string_view TypeLabel(TLogTypeMessage AType)
{
    static const auto labels = NarrowTable(LogTypeFileLabels);
    return AType < labels.size() ? std::string_view(labels[AType]) : kUnknownTypeLabel;
}

std::string_view GroupCode(TLogGroupMessage AGroup)
{
    static const auto codes = NarrowTable(LogGroupCodes);
    return AGroup < codes.size() ? std::string_view(codes[AGroup]) : std::string_view();
}

// The line is built in one buffer per thread that keeps its capacity, so a
// line costs no allocation once the first has been written; an outsized
// message does not keep its memory.
const std::string& BuildLine(TLogTypeMessage AType, std::initializer_list<std::string_view> AMsg)
{
    thread_local std::string line;
    const std::string_view label = TypeLabel(AType);
    std::size_t length = kTimeStampLength + label.size() + kLineEnd.size() + 8;
    for (const std::string_view piece : AMsg) length += piece.size();
    line.clear();
    if (line.capacity() > kKeptLineCapacity) line.shrink_to_fit();
    line.reserve(length);
    AppendTimeStamp(line, NowParts());
    line += label;
    for (const std::string_view piece : AMsg) line += piece;
    line += kLineEnd;
    return line;
}

// Moves the file to AOldPath, replacing the old generation, so a large file
// costs one rename instead of a copy of its bytes. Only across file systems
// (an old name elsewhere) is it copied. When that fails the file stays, and
// the next line tries again.
void Rotate(const std::string& APath, const std::string& AOldPath)
{
    if (::rename(APath.c_str(), AOldPath.c_str()) == 0 || errno != EXDEV) return;
    ::unlink(AOldPath.c_str()); // a missing one is fine; one that stays makes the copy fail
    if (CopyLogFile(APath, AOldPath)) ::unlink(APath.c_str());
}

// Only a regular file is written: a FIFO, a device or a folder at the log's
// name is skipped, not opened, and neither opening nor writing ever waits
// (so one put there in the instant between the look and the open takes the
// line or loses it, and holds nothing). A file grown beyond the rotation size
// is moved aside before the line.
bool AppendLine(const std::string& APath, const std::string& AOldPath, std::string_view ALine)
{
    constexpr auto kLookOnce = TRegularFile::TRecheck::No;
    TRegularFile file;
    if (!file.Open(APath, kAppendFlags, 0666, kLookOnce).Ok()) return false;
    if (file.Info().st_size > LogFileRotationSize) {
        (void)file.Close(); // nothing was written to it
        Rotate(APath, AOldPath);
        if (!file.Open(APath, kAppendFlags, 0666, kLookOnce).Ok()) return false;
    }
    const int error = WriteAll(file.Fd(), ALine);
    return file.Close() == 0 && error == 0;
}

// One line, the message in pieces, to files already placed: a document
// places its files once.
bool AppendLogLine(TLogTypeMessage AType, std::initializer_list<std::string_view> AMsg, const std::string& APath,
                   const std::string& AOldPath) noexcept
{
    return NeverRaises([&] { return AppendLine(APath, AOldPath, BuildLine(AType, AMsg)); }, false);
}

} // namespace

bool WriteLogLine(TLogTypeMessage AType, std::string_view AMsg, const std::string& AFileName,
                  const std::string& AOldFileName, const std::string& ADirectory)
{
    return NeverRaises(
        [&] {
            std::string rule;
            if (AMsg == "=" || AMsg == "-") AMsg = rule = std::string(kRuleLength, AMsg.front());
            if (!ADirectory.empty() && !IsExistingDirectory(ADirectory)) return false;
            const TLogFiles files = PlaceLogFiles(AFileName, AOldFileName, ADirectory);
            return AppendLogLine(AType, {AMsg}, files.Path, files.OldPath);
        },
        false);
}

bool CopyLogFile(const std::string& ASource, const std::string& ADest)
{
    return NeverRaises(
        [&] {
            // A FIFO or a device would never end or never answer: regular files only.
            TRegularFile source;
            if (!source.Open(ASource, O_RDONLY).Ok()) return false;
            std::string temporary = ADest + ".XXXXXX";
            TRegularFile dest;
            if (!dest.CreateUnique(temporary).Ok()) return false;
            ::fchmod(dest.Fd(), source.Info().st_mode & 0777); // as the source; a file system without modes keeps its own
            const bool copied = CopyContent(source.Fd(), dest.Fd()) == 0 && dest.Close() == 0 &&
                                ::rename(temporary.c_str(), ADest.c_str()) == 0;
            if (!copied) ::unlink(temporary.c_str());
            return copied;
        },
        false);
}

std::size_t LastCharPos(std::u16string_view AText, char16_t AChar)
{
    const std::size_t position = AText.rfind(AChar);
    return position == std::u16string_view::npos ? 0 : position + 1;
}

// TLogFileText ------------------------------------------------------------------

TLogFileText::TLogFileText(std::u16string_view AFileName)
    : TLogDocument(lFile, nullptr, {}), FFileName(AFileName)
{
    const std::string name = WideToUtf8(FFileName);
    const TLogFiles files = PlaceLogFiles(name, name + ".old", {});
    FPath = files.Path;
    FOldPath = files.OldPath;
    (void)ForceDirectoryPath(ExtractFileDir(name)); // a folder that cannot be made loses the lines later
}

ComPtr<TLogFileText> TLogFileText::Create(std::u16string_view AFileName)
{
    return ComPtr<TLogFileText>(new TLogFileText(AFileName));
}

bool TLogFileText::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                       const TParams& AParams)
{
    // A text without placeholders is its own formatted form: no copy.
    std::string formatted;
    const std::string_view text = AStrMsg.find('%') == std::string_view::npos
                                      ? AStrMsg
                                      : FormatOrRaw([&] { return AStrMsg; }, AStrMsg, AParams, formatted);
    AppendLogLine(AType, {GroupCode(AGroup), ": ", text}, FPath, FOldPath); // a lost line is not reported
    return true;
}

std::int32_t TLogFileText::LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                                const TParams& AParams)
{
    NeverRaises([&] {
        // The narrow text in a buffer per thread that keeps its capacity; a
        // message logged while one is on its way takes a buffer of its own.
        thread_local std::string narrow;
        thread_local bool narrowInUse = false;
        if (narrowInUse) {
            Log(AGroup, AType, WideToAnsi(AMsg), AParams);
            return;
        }
        struct TInUse {
            bool& Flag;
            ~TInUse() { Flag = false; }
        } inUse{narrowInUse = true};
        narrow.clear();
        if (narrow.capacity() > kKeptLineCapacity) narrow.shrink_to_fit();
        AppendWideToAnsi(narrow, AMsg);
        Log(AGroup, AType, narrow, AParams);
    });
    return 1; // as Log: the answer does not depend on the line
}
