#include "app/TaskFileText.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A line break inside a text would shift every later record, so it is
// written as a blank.
void AppendTextLine(std::string& AOut, std::u16string_view AText)
{
    AppendWideToAnsiOneLine(AOut, AText);
    AOut += kLineEnd;
}

void AppendDateTimeLine(std::string& AOut, TDateTime AValue)
{
    AppendDateTimeToAnsi(AOut, AValue);
    AOut += kLineEnd;
}

// How far past a kept record that does not match the next one is looked
// for: past the tasks deleted since (the window deletes one per command).
constexpr std::size_t kLookAhead = 64;

} // namespace

void AppendTaskRecord(std::string& AOut, const TAITask& ATask)
{
    AOut += kLineEnd; // separator
    AppendTextLine(AOut, ATask.Name());
    AppendTextLine(AOut, ATask.Title());
    AppendTextLine(AOut, ATask.Description());
    AppendDateTimeLine(AOut, ATask.DateTimeStart());
    AppendDateTimeLine(AOut, ATask.DateTimeEnd());
}

// Writes one text into a room, copying the kept records of another: runs of
// records that lie one after the other there are copied in one go, and
// records encoded one after the other go in as one piece.
class TTaskFileText::TWriter {
public:
    TWriter(const TRoom& AKept, TRoom& AOut, std::string& APiece) : FKept(AKept), FOut(AOut), FPiece(APiece)
    {
        FPiece.clear();
    }

    // ATask's record: the kept one when it is there with the task's stamp.
    void Add(const TAITask& ATask)
    {
        const std::uint64_t stamp = ATask.ChangeStamp();
        const std::size_t offset = FOut.Text.size() + FRunLength + FPiece.size();
        if (const TKeptRecord* kept = Find(ATask, stamp)) {
            PutPiece();
            if (FRunLength && kept->Offset != FRunStart + FRunLength) PutRun();
            if (!FRunLength) FRunStart = kept->Offset;
            FRunLength += kept->Length;
            FOut.Records.push_back({&ATask, stamp, offset, kept->Length});
            return;
        }
        const std::size_t length = Encode(ATask);
        FOut.Records.push_back({&ATask, stamp, offset, length});
    }

    // A task the list does not hold: made anew each time, never kept.
    void AddUnkept(const TAITask& ATask) { Encode(ATask); }

    void Flush()
    {
        PutRun();
        PutPiece();
    }

    std::size_t Encoded() const { return FEncoded; }

private:
    // Pieces go into the room at about this size.
    static constexpr std::size_t kPieceSize = 64 * 1024;

    std::size_t Encode(const TAITask& ATask)
    {
        PutRun();
        const std::size_t start = FPiece.size();
        AppendTaskRecord(FPiece, ATask);
        ++FEncoded;
        const std::size_t length = FPiece.size() - start;
        if (FPiece.size() >= kPieceSize) PutPiece();
        return length;
    }

    void PutRun()
    {
        if (FRunLength) FOut.Text.append(FKept.Text, FRunStart, FRunLength);
        FRunLength = 0;
    }

    void PutPiece()
    {
        FOut.Text.append(FPiece);
        FPiece.clear();
    }

    // The kept record of ATask as it is now; the search goes on from the
    // last one found, as the list keeps its order.
    const TKeptRecord* Find(const TAITask& ATask, std::uint64_t AStamp)
    {
        const auto& records = FKept.Records;
        const std::size_t end = std::min(records.size(), FNext + kLookAhead);
        for (std::size_t i = FNext; i < end; ++i) {
            if (records[i].Task != &ATask) continue;
            FNext = i + 1;
            return records[i].Stamp == AStamp ? &records[i] : nullptr;
        }
        return nullptr;
    }

    const TRoom& FKept;
    TRoom& FOut;
    std::string& FPiece;
    std::size_t FNext = 0; // where the search for the next kept record starts
    std::size_t FRunStart = 0, FRunLength = 0;
    std::size_t FEncoded = 0;
};

bool TTaskFileText::KeptRecordsHold() const
{
    return FSettings == FormatSettings() && FCodePage == AnsiCodePageName();
}

std::string_view TTaskFileText::Make(TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded)
{
    TRoom& kept = FRooms[FLast];
    TRoom& room = FRooms[1 - FLast];
    if (!KeptRecordsHold()) {
        kept.Records.clear();
        FSettings = FormatSettings();
        FCodePage = AnsiCodePageName();
    }
    // The count line counts only the tasks that are there. An entry without
    // its task gets one as GetTask makes it (not in this program).
    const int count = std::max(AList.Count(), 0);
    std::vector<std::pair<int, ComPtr<TAITask>>> made;
    std::size_t tasks = 0;
    for (int index = 0; index < count; ++index) {
        if (AList.HeldTask(index)) ++tasks;
        else if (ComPtr<TAITask> task = AList.GetTask(index)) made.emplace_back(index, std::move(task));
    }
    room.Text.clear();
    room.Records.clear();
    // Room for most lists at once: growing by copies would cost more.
    room.Text.reserve(std::max(kept.Text.size() + kept.Text.size() / 8, tasks * 128 + 16));
    room.Records.reserve(tasks);
    room.Text += std::to_string(tasks + made.size() + AUnloaded.size());
    room.Text += kLineEnd;
    TWriter writer(kept, room, FPiece);
    auto nextMade = made.begin();
    for (int index = 0; index < count; ++index) {
        if (const TAITask* task = AList.HeldTask(index)) writer.Add(*task);
        else if (nextMade != made.end() && nextMade->first == index) writer.AddUnkept(*(nextMade++)->second);
    }
    writer.Flush();
    for (const TTaskFileRecord& record : AUnloaded)
        for (const std::string& line : record) {
            room.Text += line;
            room.Text += kLineEnd;
        }
    FEncoded = writer.Encoded();
    FLast = 1 - FLast;
    return {room.Text.data(), room.Text.size()};
}
