#include "app/TaskFile.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/Directories.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::size_t kRecordLines = 6;

// Lines of a text in place: each ends at LF, one CR before it is dropped.
// A text without any LF but with CRs has CR-only line ends and is read by
// them. Past the end every line reads as empty.
class TLineReader {
public:
    explicit TLineReader(std::string_view AText)
        : FRest(AText), FEnd(AText.find('\n') == std::string_view::npos && AText.find('\r') != std::string_view::npos
                                 ? '\r'
                                 : '\n')
    {
    }

    bool AtEnd() const { return FRest.empty(); }
    bool CrOnly() const { return FEnd == '\r'; }

    std::string_view Next()
    {
        const std::size_t end = FRest.find(FEnd);
        std::string_view line = FRest.substr(0, end);
        FRest = end == std::string_view::npos ? std::string_view{} : FRest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

private:
    std::string_view FRest;
    char FEnd;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

// The count line as the program writes it: optional leading blanks, an
// optional sign and decimal digits that fit 32 bits, a value not below 0.
bool TryParseCount(std::string_view AText, std::int32_t& ACount)
{
    AText.remove_prefix(std::min(AText.find_first_not_of(' '), AText.size()));
    if (AText.starts_with('+')) {
        AText.remove_prefix(1);
        if (AText.starts_with('-')) return false;
    }
    const char* end = AText.data() + AText.size();
    const auto [stop, error] = std::from_chars(AText.data(), end, ACount);
    return !AText.empty() && error == std::errc{} && stop == end && ACount >= 0;
}

// A count with blanks or tabs around it, as a hand-edited file may have.
bool TryParseBlankedCount(std::string_view AText, std::int32_t& ACount)
{
    const std::size_t first = AText.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return false;
    AText = AText.substr(first, AText.find_last_not_of(kBlanks) - first + 1);
    return TryParseCount(AText, ACount);
}

// A file may come from another locale or machine: read leniently, so its
// records are listed wherever they were written.
TDateTimeForm ReadDateTimeText(std::string_view AText, TDateTime& AValue)
{
    return AText.empty() ? TDateTimeForm::None : ReadStoredDateTime(AText, AValue);
}

using TRecordLines = std::array<std::string_view, kRecordLines>;

// The text of a line; false when its bytes are not all text of the code page
// (the conversion marks them with U+FFFD), so writing it back would change
// them.
bool WidenLine(std::u16string& AOut, std::string_view ALine)
{
    AppendAnsiToWide(AOut, ALine);
    return AOut.find(u'\xFFFD') == std::u16string::npos || WideToAnsi(AOut) == ALine;
}

enum class TRecordLoad { Loaded, LoadedAltered, NotLoaded };

// A task from one record's lines; NotLoaded when a date-time does not
// convert. AOtherLocale tells whether a date-time was in another locale's form.
TRecordLoad LoadRecord(const TRecordLines& ALines, TAITaskList& AList, bool& AOtherLocale)
{
    TDateTime start = 0, end = 0;
    const TDateTimeForm startForm = ReadDateTimeText(ALines[4], start);
    const TDateTimeForm endForm = startForm == TDateTimeForm::None ? startForm : ReadDateTimeText(ALines[5], end);
    if (endForm == TDateTimeForm::None) return TRecordLoad::NotLoaded;
    AOtherLocale = startForm == TDateTimeForm::OtherLocale || endForm == TDateTimeForm::OtherLocale;
    std::u16string name, title, description;
    bool exact = WidenLine(name, ALines[1]);
    exact = WidenLine(title, ALines[2]) && exact;
    exact = WidenLine(description, ALines[3]) && exact;
    ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
    task->SetName(std::move(name));
    task->SetTitle(std::move(title));
    task->SetDescription(std::move(description));
    task->SetDateTimeStart(start);
    task->SetDateTimeEnd(end);
    if (AList.Add(std::move(task)) < 0) return TRecordLoad::NotLoaded;
    return exact ? TRecordLoad::Loaded : TRecordLoad::LoadedAltered;
}

// A record with nothing but its separator carries nothing worth keeping.
bool HoldsData(const TRecordLines& ALines)
{
    return std::any_of(ALines.begin() + 1, ALines.end(), [](std::string_view ALine) { return !ALine.empty(); });
}

} // namespace

TTaskFile::TTaskFile(std::string APath) : FPath(std::move(APath)) {}

TTaskFileParse TTaskFile::ParseText(std::string_view AText, TAITaskList& AList,
                                    std::vector<TTaskFileRecord>& AUnloaded)
{
    TTaskFileParse parse;
    bool repaired = AText.starts_with(kByteOrderMark);
    if (repaired) AText.remove_prefix(kByteOrderMark.size());
    TLineReader reader(AText);
    repaired = repaired || reader.CrOnly();
    const std::string_view countLine = reader.Next();
    std::int32_t count = 0;
    if (!TryParseCount(countLine, count)) {
        // A count that is no count says nothing; the records say the rest. An
        // empty one counts as damage once a record holds data.
        const bool blanked = TryParseBlankedCount(countLine, count);
        repaired = repaired || blanked || !countLine.empty();
        if (!blanked) count = 0;
    }
    // The records are read to the end of the file, whatever the count says:
    // a count too small would lose the records after it.
    for (std::int32_t record = 0; !reader.AtEnd(); ++record) {
        TRecordLines lines;
        for (std::string_view& line : lines) line = reader.Next();
        if (!HoldsData(lines)) continue;
        repaired = repaired || record >= count;
        bool otherLocale = false;
        const TRecordLoad load = LoadRecord(lines, AList, otherLocale);
        repaired = repaired || load == TRecordLoad::LoadedAltered;
        parse.OtherLocaleForms += otherLocale;
        if (load != TRecordLoad::NotLoaded) continue;
        TTaskFileRecord& kept = AUnloaded.emplace_back();
        std::copy(lines.begin(), lines.end(), kept.begin());
    }
    parse.Repaired = repaired;
    return parse;
}

std::string TTaskFile::BuildText(const TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded)
{
    return std::string(TTaskFileText().Make(AList, AUnloaded).Text());
}

TTaskLoadReport TTaskFile::Load(TAITaskList& AList)
{
    FUnloaded.clear();
    FUnreadable = 0;
    TTaskLoadReport report;
    // What a killed session left beside the file goes before anything is kept anew.
    report.StaleRemoved = RemoveStaleTemporaries(FPath);
    TFileBytes bytes;
    const TReadResult read = ReadWholeFile(FPath, bytes);
    FKnown = read.Stamp;
    if (!read.Ok()) {
        // Loading nothing from a file that is there would empty it at the next save.
        if (read.Errno != ENOENT && read.Errno != ENOTDIR) FUnreadable = report.Errno = read.Errno;
        return report;
    }
    const TTaskFileParse parse = ParseText(bytes.View(), AList, FUnloaded);
    report.Repaired = parse.Repaired;
    report.OtherLocaleForms = parse.OtherLocaleForms;
    report.Unloaded = FUnloaded.size();
    if (report.Repaired) {
        report.DamagedCopyErrno =
            WithFreeName(FPath + ".damaged-" + FileNameTimeStamp(), "", report.DamagedCopyPath,
                         [&](const std::string& AName) { return KeepCopyAs(FPath, AName).Errno; });
        if (report.DamagedCopyErrno) report.DamagedCopyPath.clear();
    }
    return report;
}

TTaskSaveResult TTaskFile::Save(const TAITaskList& AList)
{
    return SaveText(Snapshot(AList).Text());
}

TTaskSaveResult TTaskFile::SaveText(std::string_view AText)
{
    return Replace([AText](const TByteSink& AWrite) { AWrite(AText); });
}

TTaskSaveResult TTaskFile::Replace(const TByteSource& ASource)
{
    TTaskSaveResult result;
    if (FUnreadable) {
        result.Errno = FUnreadable;
        result.ErrorPath = FPath;
        return result;
    }
    (void)ForceDirectoryPath(ExtractFileDir(FPath)); // a failure shows in the write below
    std::string conflictCopy;
    static_cast<TReplaceResult&>(result) =
        ReplaceFileContentsFrom(FPath, ASource, BackupPath(), [&](const std::string& ATarget) {
            return KeepChangedVersion(ATarget, conflictCopy);
        });
    // A failed save leaves the version on disk in its place.
    if (result.Ok()) {
        FKnown = result.Stamp;
        result.ConflictCopyPath = std::move(conflictCopy);
    }
    return result;
}

bool TTaskFile::ChangedOnDisk() const
{
    return FUnreadable || !(StampOf(FPath) == FKnown);
}

TFileStatus TTaskFile::KeepChangedVersion(const std::string& ATarget, std::string& ACopyPath) const
{
    const TFileStamp current = StampOf(ATarget);
    if (current.Exists && current == FKnown) return {};
    // A file removed meanwhile leaves nothing to keep; one that could not be
    // looked at may be another program's version, so it counts as changed.
    const bool removed = current.Errno == ENOENT || current.Errno == ENOTDIR;
    if (removed) return {};
    TFileStatus kept;
    const int error = WithFreeName(FPath + ".conflict-" + FileNameTimeStamp(), "", ACopyPath,
                                   [&](const std::string& AName) {
                                       kept = KeepCopyAs(ATarget, AName);
                                       return kept.Errno;
                                   });
    if (!error) return {};
    ACopyPath.clear();
    return kept;
}

std::string FileNameTimeStamp()
{
    const TDateTimeParts now = NowParts();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", now.Year, now.Month, now.Day, now.Hour,
                  now.Minute, now.Second);
    return text;
}

int WithFreeName(const std::string& AStem, const std::string& ASuffix, std::string& AName,
                 const std::function<int(const std::string&)>& ACreate)
{
    for (int number = 1; number < 1000; ++number) {
        AName = AStem + (number == 1 ? std::string() : "-" + std::to_string(number)) + ASuffix;
        const int error = ACreate(AName);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}
