#include "app/TaskFile.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/Directories.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kRecordLines = 6;

// Lines of a text in place: each ends at LF, one CR before it is dropped.
// Past the end every line reads as empty.
class TLineReader {
public:
    explicit TLineReader(std::string_view AText) : FRest(AText) {}

    bool AtEnd() const { return FRest.empty(); }

    std::string_view Next()
    {
        const std::size_t end = FRest.find('\n');
        std::string_view line = FRest.substr(0, end);
        FRest = end == std::string_view::npos ? std::string_view{} : FRest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

private:
    std::string_view FRest;
};

// The count line: optional leading blanks, an optional sign and decimal
// digits that fit 32 bits; nothing else.
bool TryParseCount(std::string_view AText, std::int32_t& ACount)
{
    AText.remove_prefix(std::min(AText.find_first_not_of(' '), AText.size()));
    if (AText.starts_with('+')) {
        AText.remove_prefix(1);
        if (AText.starts_with('-')) return false;
    }
    const char* end = AText.data() + AText.size();
    const auto [stop, error] = std::from_chars(AText.data(), end, ACount);
    return !AText.empty() && error == std::errc{} && stop == end;
}

// A file may come from another locale or machine: read leniently, so its
// records are listed wherever they were written.
bool TryDateTimeText(std::string_view AText, TDateTime& AValue)
{
    return !AText.empty() && TryStrToDateTimeLenient(AText, AValue);
}

using TRecordLines = std::array<std::string_view, kRecordLines>;

// A task from one record's lines; false when a date-time does not convert.
bool LoadRecord(const TRecordLines& ALines, TAITaskList& AList)
{
    TDateTime start = 0, end = 0;
    if (!TryDateTimeText(ALines[4], start) || !TryDateTimeText(ALines[5], end)) return false;
    ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
    AppendAnsiToWide(task->Name, ALines[1]);
    AppendAnsiToWide(task->Title, ALines[2]);
    AppendAnsiToWide(task->Description, ALines[3]);
    task->DateTimeStart = start;
    task->DateTimeEnd = end;
    return AList.Add(std::move(task)) >= 0;
}

// A record with nothing but its separator carries nothing worth keeping.
bool HoldsData(const TRecordLines& ALines)
{
    return std::any_of(ALines.begin() + 1, ALines.end(), [](std::string_view ALine) { return !ALine.empty(); });
}

void AppendLine(std::string& AOut, std::string_view ALine)
{
    AOut += ALine;
    AOut += kLineEnd;
}

// A line break inside a text would shift every later record, so it is
// written as a blank.
void AppendTextLine(std::string& AOut, std::u16string_view AText)
{
    const std::size_t start = AOut.size();
    AppendWideToAnsi(AOut, AText);
    const auto isBreak = [](char AByte) { return AByte == '\r' || AByte == '\n'; };
    const char* const first = AOut.data() + start;
    const std::size_t length = AOut.size() - start;
    // Looked for in bulk: texts almost never hold one.
    if (std::memchr(first, '\n', length) || std::memchr(first, '\r', length))
        std::replace_if(AOut.begin() + static_cast<std::ptrdiff_t>(start), AOut.end(), isBreak, ' ');
    AOut += kLineEnd;
}

void AppendDateTimeLine(std::string& AOut, TDateTime AValue)
{
    AppendDateTimeToAnsi(AOut, AValue);
    AOut += kLineEnd;
}

void AppendTask(std::string& AOut, const TAITask& ATask)
{
    AOut += kLineEnd; // separator
    AppendTextLine(AOut, ATask.Name);
    AppendTextLine(AOut, ATask.Title);
    AppendTextLine(AOut, ATask.Description);
    AppendDateTimeLine(AOut, ATask.DateTimeStart);
    AppendDateTimeLine(AOut, ATask.DateTimeEnd);
}

std::string CountLine(std::size_t ACount)
{
    return std::to_string(ACount) + std::string(kLineEnd);
}

// The text is made in pieces of about this size, so saving a long list holds
// no more than one piece at a time.
constexpr std::size_t kPieceSize = 256 * 1024;

// The file's text, appended to ABuffer; AFlush(ABuffer) is called whenever it
// has grown to a piece and at the end, and may empty it. The count line
// counts only the tasks that are there, so they are gathered first.
template <class F>
void MakeText(TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded, std::string& ABuffer, F&& AFlush)
{
    std::vector<ComPtr<TAITask>> tasks;
    const int count = std::max(AList.Count(), 0);
    tasks.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        if (ComPtr<TAITask> task = AList.GetTask(index)) tasks.push_back(std::move(task));
    ABuffer += CountLine(tasks.size() + AUnloaded.size());
    for (const ComPtr<TAITask>& task : tasks) {
        AppendTask(ABuffer, *task);
        if (ABuffer.size() >= kPieceSize && !AFlush(ABuffer)) return;
    }
    for (const TTaskFileRecord& record : AUnloaded) {
        for (const std::string& line : record) AppendLine(ABuffer, line);
        if (ABuffer.size() >= kPieceSize && !AFlush(ABuffer)) return;
    }
    AFlush(ABuffer);
}

} // namespace

TTaskFile::TTaskFile(std::string APath) : FPath(std::move(APath)) {}

void TTaskFile::ParseText(std::string_view AText, TAITaskList& AList, std::vector<TTaskFileRecord>& AUnloaded)
{
    TLineReader reader(AText);
    std::int32_t count = 0;
    if (!TryParseCount(reader.Next(), count)) return;
    // The file's end ends the reading too, whatever the count promised.
    for (std::int32_t record = 0; record < count && !reader.AtEnd(); ++record) {
        TRecordLines lines;
        for (std::string_view& line : lines) line = reader.Next();
        if (LoadRecord(lines, AList) || !HoldsData(lines)) continue;
        TTaskFileRecord& kept = AUnloaded.emplace_back();
        std::copy(lines.begin(), lines.end(), kept.begin());
    }
}

std::string TTaskFile::BuildText(TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(AList.Count(), 0)) * 128 + 16); // most lists, without a copy
    MakeText(AList, AUnloaded, text, [](std::string&) { return true; });
    return text;
}

void TTaskFile::Load(TAITaskList& AList)
{
    FUnloaded.clear();
    FUnreadable = 0;
    TFileBytes bytes;
    const TReadResult read = ReadWholeFile(FPath, bytes);
    if (read.Opened && !read.Ok()) throw std::system_error(read.Errno, std::generic_category(), FPath);
    if (!read.Ok()) {
        // Loading nothing from a file that is there would empty it at the next save.
        if (read.Errno != ENOENT && read.Errno != ENOTDIR) FUnreadable = read.Errno;
        return;
    }
    ParseText(bytes.View(), AList, FUnloaded);
}

TFileResult TTaskFile::Save(TAITaskList& AList)
{
    if (FUnreadable) return {FUnreadable};
    ForceDirectoryPath(ExtractFileDir(FPath)); // a failure shows in the write below
    const auto source = [&](const TByteSink& AWrite) {
        std::string piece;
        piece.reserve(kPieceSize + kPieceSize / 4);
        MakeText(AList, FUnloaded, piece, [&](std::string& ABuffer) {
            const bool written = AWrite(ABuffer);
            ABuffer.clear();
            return written;
        });
    };
    return ReplaceFileContentsFrom(FPath, source, BackupPath());
}
