#include "app/TaskFile.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/Directories.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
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

bool TryDateTimeText(std::string_view AText, TDateTime& AValue)
{
    return !AText.empty() && TryStrToDateTime(AText, AValue);
}

using TRecordLines = std::array<std::string_view, kRecordLines>;

// A task from one record's lines; false when a date-time does not convert.
bool LoadRecord(const TRecordLines& ALines, TAITaskList& AList)
{
    TDateTime start = 0, end = 0;
    if (!TryDateTimeText(ALines[4], start) || !TryDateTimeText(ALines[5], end)) return false;
    ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
    task->Name = AnsiToWide(ALines[1]);
    task->Title = AnsiToWide(ALines[2]);
    task->Description = AnsiToWide(ALines[3]);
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
    AOut += WideToAnsi(AText);
    std::replace_if(AOut.begin() + static_cast<std::ptrdiff_t>(start), AOut.end(),
                    [](char AByte) { return AByte == '\r' || AByte == '\n'; }, ' ');
    AOut += kLineEnd;
}

void AppendTask(std::string& AOut, const TAITask& ATask)
{
    AOut += kLineEnd; // separator
    AppendTextLine(AOut, ATask.Name);
    AppendTextLine(AOut, ATask.Title);
    AppendTextLine(AOut, ATask.Description);
    AppendLine(AOut, WideToAnsi(DateTimeToStr(ATask.DateTimeStart)));
    AppendLine(AOut, WideToAnsi(DateTimeToStr(ATask.DateTimeEnd)));
}

std::string CountLine(std::size_t ACount)
{
    return std::to_string(ACount) + std::string(kLineEnd);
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
    const std::size_t tasks = static_cast<std::size_t>(std::max(AList.Count(), 0));
    std::string header = CountLine(tasks + AUnloaded.size());
    std::string out;
    out.reserve(header.size() + (tasks + AUnloaded.size()) * 96);
    out += header;
    std::size_t missing = 0;
    for (std::size_t index = 0; index < tasks; ++index) {
        if (const ComPtr<TAITask> task = AList.GetTask(static_cast<int>(index)))
            AppendTask(out, *task);
        else
            ++missing;
    }
    for (const TTaskFileRecord& record : AUnloaded)
        for (const std::string& line : record) AppendLine(out, line);
    if (missing) out.replace(0, header.size(), CountLine(tasks - missing + AUnloaded.size()));
    return out;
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
    return ReplaceFileContents(FPath, BuildText(AList, FUnloaded), BackupPath());
}
