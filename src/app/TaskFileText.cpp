#include "app/TaskFileText.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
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

// One task's record in a room's text. The task is only compared, never
// followed: it may be gone, and its memory may hold another task, which has
// another stamp.
struct TKeptRecord {
    const TAITask* Task;
    std::uint64_t Stamp;
    std::size_t Offset;
    std::size_t Length;
};

// Megabytes for long lists, in large pages: the first texts of a session
// fill them, later ones reuse them.
struct TTaskFileRoom {
    std::basic_string<char, std::char_traits<char>, TLargePageAllocator<char>> Text;
    std::vector<TKeptRecord, TLargePageAllocator<TKeptRecord>> Records;
};

std::string_view TTaskFileSnapshot::Text() const
{
    return FRoom ? std::string_view(FRoom->Text.data(), FRoom->Text.size()) : std::string_view();
}

// Rooms no text is in: a room comes back here when the last holder of its
// text (the maker or a snapshot, on any thread) lets it go.
class TTaskFileText::TRooms : public std::enable_shared_from_this<TRooms> {
public:
    // A room to write into, empty; its memory kept from earlier texts.
    std::unique_ptr<TTaskFileRoom> Take()
    {
        std::unique_ptr<TTaskFileRoom> room;
        {
            const std::lock_guard lock(FLock);
            if (!FFree.empty()) {
                room = std::move(FFree.back());
                FFree.pop_back();
            }
        }
        if (!room) room = std::make_unique<TTaskFileRoom>();
        room->Text.clear();
        room->Records.clear();
        return room;
    }

    // AText's room shared out; it comes back when the last share goes.
    std::shared_ptr<const TTaskFileRoom> Share(std::unique_ptr<TTaskFileRoom> ARoom)
    {
        return {ARoom.release(), [rooms = shared_from_this()](const TTaskFileRoom* ARoom) {
                    rooms->Give(std::unique_ptr<TTaskFileRoom>(const_cast<TTaskFileRoom*>(ARoom)));
                }};
    }

private:
    // A writer holds one text and the maker another; more spare rooms would
    // only hold memory.
    static constexpr std::size_t kSpare = 2;

    void Give(std::unique_ptr<TTaskFileRoom> ARoom)
    {
        const std::lock_guard lock(FLock);
        if (FFree.size() < kSpare) FFree.push_back(std::move(ARoom));
    }

    std::mutex FLock;
    std::vector<std::unique_ptr<TTaskFileRoom>> FFree;
};

// Writes one text into a room, copying the kept records of another: runs of
// records that lie one after the other there are copied in one go, and
// records encoded one after the other go in as one piece.
class TTaskFileText::TWriter {
public:
    TWriter(const TTaskFileRoom* AKept, TTaskFileRoom& AOut, std::string& APiece)
        : FKept(AKept), FOut(AOut), FPiece(APiece)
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
        if (FRunLength) FOut.Text.append(FKept->Text, FRunStart, FRunLength);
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
        if (!FKept) return nullptr;
        const auto& records = FKept->Records;
        const std::size_t end = std::min(records.size(), FNext + kLookAhead);
        for (std::size_t i = FNext; i < end; ++i) {
            if (records[i].Task != &ATask) continue;
            FNext = i + 1;
            return records[i].Stamp == AStamp ? &records[i] : nullptr;
        }
        return nullptr;
    }

    const TTaskFileRoom* FKept; // none: every record is encoded
    TTaskFileRoom& FOut;
    std::string& FPiece;
    std::size_t FNext = 0; // where the search for the next kept record starts
    std::size_t FRunStart = 0, FRunLength = 0;
    std::size_t FEncoded = 0;
};

TTaskFileText::TTaskFileText() : FRooms(std::make_shared<TRooms>()) {}

bool TTaskFileText::KeptRecordsHold() const
{
    return FSettings == FormatSettings() && FCodePage == AnsiCodePageName();
}

TTaskFileSnapshot TTaskFileText::Make(const TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded)
{
    if (!KeptRecordsHold()) {
        FLast.reset();
        FSettings = FormatSettings();
        FCodePage = AnsiCodePageName();
    }
    // Every entry of a task list holds its task: Add and Insert take no other.
    const int count = std::max(AList.Count(), 0);
    std::unique_ptr<TTaskFileRoom> room = FRooms->Take();
    const std::size_t keptSize = FLast ? FLast->Text.size() : 0;
    // Room for most lists at once: growing by copies would cost more.
    room->Text.reserve(std::max(keptSize + keptSize / 8, static_cast<std::size_t>(count) * 128 + 16));
    room->Records.reserve(static_cast<std::size_t>(count));
    room->Text += std::to_string(static_cast<std::size_t>(count) + AUnloaded.size());
    room->Text += kLineEnd;
    TWriter writer(FLast.get(), *room, FPiece);
    for (int index = 0; index < count; ++index)
        if (const TAITask* task = AList.HeldTask(index)) writer.Add(*task);
    writer.Flush();
    for (const TTaskFileRecord& record : AUnloaded)
        for (const std::string& line : record) {
            room->Text += line;
            room->Text += kLineEnd;
        }
    FEncoded = writer.Encoded();
    FLast = FRooms->Share(std::move(room));
    return TTaskFileSnapshot(FLast);
}
