/*
 * Holds the identities in rows sorted by key, with two caches derived from them: the index from
 * UID to key and the entry texts as last written. Put and Take keep both in step with the rows,
 * and Entry makes a missing row on demand, even from const methods. A saved file comes in through
 * TReading, which pairs its entries with the list's rows before Adopt replaces what was held.
 * Notices from the list then move rows between FRows and FRemoved and leave tombstones, and Text
 * puts the side file together from all of these.
 */
#include "identity/TaskIdentities.h"

#include "identity/EntryProperties.h"
#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"
#include "ical/IdentityFileText.h"
#include "ical/IdentityMatching.h"

#include <algorithm>
#include <unordered_set>

namespace {

inline constexpr std::string_view kTombstone = "X-ZM-DELETED";

bool ServerKnows(const TContentLines& AProperties)
{
    return PropertyIn(AProperties, TTaskIdentities::ServerTag).has_value();
}

// The component that TombstoneOf reads back: the UID line first, then the properties as they were
// kept.
TContentLines TombstoneLines(const TTaskTombstone& ATombstone)
{
    TContentLines lines{"BEGIN:" + std::string(kTombstone)};
    lines.push_back(UidLine(ATombstone.Uid));
    lines.insert(lines.end(), ATombstone.Properties.begin(), ATombstone.Properties.end());
    lines.push_back("END:" + std::string(kTombstone));
    return lines;
}

// A tombstone component of the file, or none without a UID.
std::optional<TTaskTombstone> TombstoneOf(const TContentLines& ALines, const TComponentPart& APart)
{
    TTaskTombstone tombstone;
    for (const TComponentPart& part : PartsOf(ALines, APart)) {
        const TContentLines lines = LinesOf(ALines, part);
        // The first UID line gives the UID; a later one, like a nested component, is kept among
        // the properties.
        if (!part.IsComponent() && HasName(lines.front(), "UID") && tombstone.Uid.empty()) {
            tombstone.Uid = UidOfLine(lines.front());
        } else {
            tombstone.Properties.insert(tombstone.Properties.end(), lines.begin(), lines.end());
        }
    }
    if (tombstone.Uid.empty()) return std::nullopt;
    return tombstone;
}

} // namespace

std::optional<std::string> TTaskTombstone::Property(std::string_view AName) const
{
    return PropertyIn(Properties, AName);
}

// The model must outlive this object, since the destructor takes the observer off it again. Rows
// already in the list get their entries on first asking.
TTaskIdentities::TTaskIdentities(TTaskListModel& AModel) : FModel(AModel)
{
    FModel.AddObserver(*this);
}

TTaskIdentities::~TTaskIdentities()
{
    FModel.RemoveObserver(*this);
}

// Const because Entry makes UIDs from const methods. The revision goes up first, so the callback
// sees the new number.
void TTaskIdentities::Bump() const
{
    ++FRevision;
    if (FChanged) FChanged();
}

TTaskIdentities::TRow TTaskIdentities::RowOf(TTaskKey AKey, TTaskIdentity AIdentity)
{
    TRow row{AKey, {}, nullptr};
    const std::optional<TUuidBytes> uuid = UuidBytes(AIdentity.Uid);
    // The short form is taken when the bytes give the whole entry back. A UID such as task-1@host,
    // or a UUID in upper case, would not return as it stood and goes into Rich. The Record is
    // dropped either way.
    if (uuid && AIdentity.Todo.Empty() && AIdentity.Other.empty()) row.Uuid = *uuid;
    else row.Rich = std::make_unique<TTaskIdentity>(TTaskIdentity{std::move(AIdentity.Uid), {}, std::move(AIdentity.Todo),
                                                                  std::move(AIdentity.Other)});
    return row;
}

TTaskIdentity TTaskIdentities::IdentityOf(const TRow& ARow)
{
    return ARow.Rich ? *ARow.Rich : TTaskIdentity{UuidText(ARow.Uuid), {}, {}, {}};
}

std::string TTaskIdentities::UidOf(const TRow& ARow)
{
    return ARow.Rich ? ARow.Rich->Uid : UuidText(ARow.Uuid);
}

TTaskIdentity& TTaskIdentities::Rich(TRow& ARow) const
{
    if (!ARow.Rich) ARow.Rich = std::make_unique<TTaskIdentity>(IdentityOf(ARow));
    // The caller is about to change the entry, so its written text no longer holds.
    FWritten.erase(ARow.Key);
    return *ARow.Rich;
}

TTaskIdentities::TRow* TTaskIdentities::Found(TTaskKey AKey) const
{
    const auto at = std::ranges::lower_bound(FRows, AKey, {}, &TRow::Key);
    return at != FRows.end() && at->Key == AKey ? &*at : nullptr;
}

// Does not take the UID of a replaced row out of the index, so a row about to get another UID has
// to go through Take first, as in SetTodo.
void TTaskIdentities::Put(TRow ARow) const
{
    // Must come before the row is moved from below.
    if (FKeyOfUid) (*FKeyOfUid)[UidOf(ARow)] = ARow.Key;
    FWritten.erase(ARow.Key);
    const auto at = std::ranges::lower_bound(FRows, ARow.Key, {}, &TRow::Key);
    if (at != FRows.end() && at->Key == ARow.Key) *at = std::move(ARow);
    else FRows.insert(at, std::move(ARow));
}

TTaskIdentities::TRow TTaskIdentities::Take(TTaskKey AKey)
{
    const auto at = std::ranges::lower_bound(FRows, AKey, {}, &TRow::Key);
    if (at == FRows.end() || at->Key != AKey) return {};
    // With one UID in two rows the index names one of them; taking the other out must leave that
    // mapping in place.
    if (FKeyOfUid)
        if (const auto uid = FKeyOfUid->find(UidOf(*at)); uid != FKeyOfUid->end() && uid->second == AKey)
            FKeyOfUid->erase(uid);
    TRow taken = std::move(*at);
    FRows.erase(at);
    FWritten.erase(AKey);
    return taken;
}

// The pointer leads into FRows and holds until the next insertion or removal there.
TTaskIdentities::TRow* TTaskIdentities::Entry(TTaskKey AKey) const
{
    if (TRow* found = Found(AKey)) return found;
    if (AKey == 0 || FModel.IndexOf(AKey) < 0) return nullptr;
    // A row of the load Adopt has not matched (or no side file came).
    Put(RowOf(AKey, {NewUid(), {}, {}, {}}));
    Bump();
    // Looked up afresh, since Put inserted into FRows and the row's address is not known before.
    return Found(AKey);
}

// Leaves the unlisted entries, tombstones and file lines alone, so a reset of the list keeps them
// until Adopt replaces them.
void TTaskIdentities::Clear()
{
    FRows.clear();
    FKeyOfUid.reset();
    FRemoved.clear();
    FWritten.clear();
}

// The side file's entries taken as they are read. While each listed one
// holds the values of the row at its place (a task file as this program
// saved it), only the row's entry is kept; from the first that does not, the
// ones before get their values back and all go to MatchIdentities.
class TTaskIdentities::TReading : public IIdentityEntries {
public:
    explicit TReading(const TTaskListModel& AModel) : FModel(AModel) { FRows.reserve(Rows()); }

    void Listed(TTaskIdentity AIdentity) override
    {
        // The number of rows kept so far is also the row to compare with. If entries 0 and 1 fit
        // and entry 2 does not, the first two are turned back into identities and all three are
        // matched by MatchIdentities.
        if (FInPlace && FRows.size() < Rows() && SameRecord(AIdentity.Record, ValuesAt(Row(FRows.size())))) {
            FRows.push_back(RowOf(FModel.KeyAt(Row(FRows.size())), std::move(AIdentity)));
            return;
        }
        NoLongerInPlace();
        FSaved.push_back(std::move(AIdentity));
    }

    void Unlisted(TTaskIdentity AIdentity) override { FUnlisted.push_back(std::move(AIdentity)); }

    // An entry for every row, by key; the saved identities no row took.
    std::pair<std::vector<TRow>, std::vector<TTaskIdentity>> Finish()
    {
        // Fewer entries than rows, say 3 for 5, also go through the matching, so that the
        // remaining rows get an entry too.
        if (FInPlace && FRows.size() == Rows()) return {std::move(FRows), std::vector<TTaskIdentity>()};
        NoLongerInPlace();
        std::vector<TTaskFields> records;
        records.reserve(Rows());
        for (std::size_t row = 0; row < Rows(); ++row) records.push_back(FModel.At(Row(row)).Fields());
        TIdentityMatch matched = MatchIdentities(std::move(FSaved), records);
        std::vector<TRow> rows;
        rows.reserve(Rows());
        for (std::size_t row = 0; row < Rows(); ++row)
            rows.push_back(RowOf(FModel.KeyAt(Row(row)), std::move(matched.Listed[row])));
        return {std::move(rows), std::move(matched.Left)};
    }

    std::vector<TTaskIdentity> TakeUnlisted() { return std::move(FUnlisted); }

private:
    std::size_t Rows() const { return static_cast<std::size_t>(FModel.Count()); }
    TRecordValues ValuesAt(int ARow) const
    {
        const TAITask& task = *FModel.At(ARow);
        return {task.Name(), task.Title(), task.Description(), task.DateTimeStart(), task.DateTimeEnd()};
    }
    static int Row(std::size_t ARow) { return static_cast<int>(ARow); }

    void NoLongerInPlace()
    {
        if (!FInPlace) return;
        FInPlace = false;
        FSaved.reserve(FRows.size());
        for (std::size_t row = 0; row < FRows.size(); ++row) {
            TTaskIdentity identity = IdentityOf(FRows[row]);
            identity.Record = FModel.At(Row(row)).Fields(); // the same values, to the second
            FSaved.push_back(std::move(identity));
        }
        // A fresh vector gives back the room reserved for the rows, which clear would keep.
        FRows = std::vector<TRow>();
    }

    const TTaskListModel& FModel;
    bool FInPlace = true;
    std::vector<TRow> FRows;           // while in place: the entries of rows 0.. in order
    std::vector<TTaskIdentity> FSaved; // from the first entry out of place: every listed one
    std::vector<TTaskIdentity> FUnlisted;
};

void TTaskIdentities::Adopt(TIdentityFile AFile)
{
    TReading reading(FModel);
    for (TTaskIdentity& identity : AFile.Listed) reading.Listed(std::move(identity));
    for (TTaskIdentity& identity : AFile.Unlisted) reading.Unlisted(std::move(identity));
    Adopt(reading, AFile.Other);
}

void TTaskIdentities::AdoptText(std::string_view ASideFile)
{
    TReading reading(FModel);
    TContentLines other;
    // A failed read may have filled reading and other in part, so neither is used after it.
    if (ReadIdentityFile(ASideFile, reading, other)) return Adopt(reading, other);
    TReading none(FModel); // no identity file: as an empty one
    Adopt(none, {});
}

void TTaskIdentities::Adopt(TReading& AReading, const TContentLines& AOther)
{
    // Finish comes before Clear, so the new rows are complete before the old ones go.
    auto [rows, left] = AReading.Finish();
    Clear();
    FRows = std::move(rows);
    // In row order, which is key order after a load; rows inserted since may not be.
    if (!std::ranges::is_sorted(FRows, {}, &TRow::Key)) std::ranges::sort(FRows, {}, &TRow::Key);
    FUnlisted = AReading.TakeUnlisted();

    FTombstones.clear();
    FFileLines.clear();
    // One tombstone per UID: the first in the file wins, and a vanished task adds one just when
    // the file had none for it.
    std::unordered_set<std::string> uids;
    for (const TComponentPart& part : PartsOf(AOther, 0, AOther.size())) {
        if (part.Is(kTombstone)) {
            if (std::optional<TTaskTombstone> tombstone = TombstoneOf(AOther, part);
                tombstone && uids.insert(tombstone->Uid).second)
                FTombstones.push_back(std::move(*tombstone));
            continue;
        }
        // What is no tombstone is kept in its order and goes back out with Text.
        const TContentLines lines = LinesOf(AOther, part);
        FFileLines.insert(FFileLines.end(), lines.begin(), lines.end());
    }
    // A synced task whose record another program removed between runs.
    for (TTaskIdentity& saved : left)
        if (ServerKnows(saved.Other) && uids.insert(saved.Uid).second)
            FTombstones.push_back({std::move(saved.Uid), std::move(saved.Other)});
    Bump();
}

std::string TTaskIdentities::UidOf(TTaskKey AKey) const
{
    const TRow* row = Entry(AKey);
    return row ? UidOf(*row) : std::string();
}

TTaskKey TTaskIdentities::KeyOf(std::string_view AUid) const
{
    // The index is made from FRows as it stands; from then on Put and Take keep it up to date.
    if (!FKeyOfUid) {
        FKeyOfUid.emplace();
        FKeyOfUid->reserve(FRows.size());
        for (const TRow& row : FRows) FKeyOfUid->emplace(UidOf(row), row.Key);
    }
    const auto found = FKeyOfUid->find(std::string(AUid));
    return found == FKeyOfUid->end() ? 0 : found->second;
}

// May make the entry, and so raise the revision, for a listed row that has none yet.
std::optional<TTaskIdentity> TTaskIdentities::Find(TTaskKey AKey) const
{
    const TRow* row = Entry(AKey);
    if (!row) return std::nullopt;
    return IdentityOf(*row);
}

void TTaskIdentities::SetTodo(TTaskKey AKey, TVTodo ATodo)
{
    TRow* row = Entry(AKey);
    if (!row) return;
    const std::string uid = ::UidOf(ATodo);
    // A new row starts with a random UID, and this is where an imported task takes on the one from
    // its VTODO. A UID another row holds is not taken over: the row keeps its own but still stores
    // the VTODO.
    if (!uid.empty() && uid != UidOf(*row) && KeyOf(uid) == 0) {
        TTaskIdentity renamed = IdentityOf(Take(AKey));
        renamed.Uid = uid;
        Put(RowOf(AKey, std::move(renamed)));
        // Take and Put moved rows about in FRows, so the earlier pointer is stale.
        row = Found(AKey);
    }
    Rich(*row).Todo = std::move(ATodo);
    Bump();
}

std::optional<std::string> TTaskIdentities::Property(TTaskKey AKey, std::string_view AName) const
{
    const TRow* row = Entry(AKey);
    return row && row->Rich ? PropertyIn(row->Rich->Other, AName) : std::nullopt;
}

void TTaskIdentities::SetProperty(TTaskKey AKey, std::string_view AName, std::optional<std::string> AValue)
{
    TRow* row = Entry(AKey);
    // A row in the short form has no properties, so removing one must not turn it into a whole
    // identity.
    if (!row || (!row->Rich && !AValue)) return;
    if (SetPropertyIn(Rich(*row).Other, AName, AValue)) Bump();
}
std::optional<std::string> TTaskIdentities::FileProperty(std::string_view AName) const
{
    return PropertyIn(FFileLines, AName);
}

void TTaskIdentities::SetFileProperty(std::string_view AName, std::optional<std::string> AValue)
{
    if (SetPropertyIn(FFileLines, AName, AValue)) Bump();
}

void TTaskIdentities::AddUnlisted(TTaskIdentity AIdentity)
{
    // An unlisted entry has no row in the list, so no record values are kept with it.
    AIdentity.Record = {};
    const auto same = std::ranges::find(FUnlisted, AIdentity.Uid, &TTaskIdentity::Uid);
    if (same != FUnlisted.end()) *same = std::move(AIdentity);
    else FUnlisted.push_back(std::move(AIdentity));
    Bump();
}

void TTaskIdentities::RemoveUnlisted(std::string_view AUid)
{
    if (std::erase_if(FUnlisted, [&](const TTaskIdentity& A) { return A.Uid == AUid; })) Bump();
}

void TTaskIdentities::ForgetTombstone(std::string_view AUid)
{
    if (std::erase_if(FTombstones, [&](const TTaskTombstone& A) { return A.Uid == AUid; })) Bump();
}

TLargeText TTaskIdentities::Text() const
{
    // These views point at strings in FWritten. Adding to an unordered_map leaves its elements
    // where they are, so earlier views hold while later entries are written.
    std::vector<std::string_view> listed;
    listed.reserve(static_cast<std::size_t>(FModel.Count()));
    for (int row = 0; row < FModel.Count(); ++row) listed.push_back(WrittenEntry(FModel.At(row)));
    // With 100 tasks this starts above 1124 texts. It drops those whose key has no row, so the
    // texts viewed by listed stay.
    if (FWritten.size() > listed.size() + kWrittenSlack)
        std::erase_if(FWritten, [this](const auto& AWritten) { return !Found(AWritten.first); });
    TContentLines other = FFileLines;
    for (const TTaskTombstone& tombstone : FTombstones) {
        const TContentLines lines = TombstoneLines(tombstone);
        other.insert(other.end(), lines.begin(), lines.end());
    }
    return WriteIdentityFile(listed, FUnlisted, other);
}

// An entry is written again only when it or its row changed: with many
// tasks, writing every entry anew for each save held the window.
const std::string& TTaskIdentities::WrittenEntry(const TTaskView& ATask) const
{
    if (const auto written = FWritten.find(ATask.Key()); written != FWritten.end()) return written->second;
    // The key comes from a row of the list, so Entry finds or makes one and the result is not
    // null.
    TTaskIdentity identity = IdentityOf(*Entry(ATask.Key()));
    identity.Record = ATask.Fields();
    std::string& kept = FWritten[ATask.Key()] = ListedEntryText(identity);
    kept.shrink_to_fit(); // kept for every row: the room appending left would double it
    return kept;
}

// Removals are handled before they happen, while KeyAt can still give the keys of the rows that
// go.
void TTaskIdentities::TasksChanging(const TTaskListChange& AChange) noexcept
{
    if (AChange.Kind == TTaskListChange::TKind::Removed) RowsRemoving(AChange.Row, AChange.Count, AChange.Source);
}

// Insertions are handled afterwards, when the new rows can be asked for their keys. An edit only
// drops the written text, which Text then makes again from the row's new values.
void TTaskIdentities::TasksChanged(const TTaskListChange& AChange) noexcept
{
    switch (AChange.Kind) {
    case TTaskListChange::TKind::Inserted: RowsInserted(AChange.Row, AChange.Count); break;
    case TTaskListChange::TKind::Changed:
        for (int row = AChange.Row; row < AChange.Row + AChange.Count; ++row) FWritten.erase(FModel.KeyAt(row));
        break;
    case TTaskListChange::TKind::Reset: Clear(); break; // every row is new; entries come with Adopt, or on first asking
    default: break;
    }
}

void TTaskIdentities::RowsRemoving(int ARow, int ACount, TChangeSource ASource)
{
    for (int row = ARow; row < ARow + ACount; ++row) {
        const TTaskKey key = FModel.KeyAt(row);
        TRow* entry = Entry(key);
        if (!entry) continue;
        // Rows going because of a load are not deletions by the user and leave no tombstone. An
        // entry without Rich has no server tag to look for.
        if (ASource != TChangeSource::Load && entry->Rich && ServerKnows(entry->Rich->Other)) {
            const std::string& uid = entry->Rich->Uid;
            std::erase_if(FTombstones, [&](const TTaskTombstone& A) { return A.Uid == uid; });
            // Copied, not moved, because the entry itself goes to FRemoved for a possible undo.
            FTombstones.push_back({uid, entry->Rich->Other});
            Bump();
        }
        // Take ends the validity of entry and uid, so this has to be the last step for the row.
        FRemoved.insert_or_assign(key, Take(key));
    }
}

void TTaskIdentities::RowsInserted(int ARow, int ACount)
{
    for (int row = ARow; row < ARow + ACount; ++row) {
        const TTaskKey key = FModel.KeyAt(row);
        const auto removed = FRemoved.find(key);
        if (removed == FRemoved.end()) {
            // The revision stays as it is: the list itself changed, and that already has the side
            // file saved.
            Put(RowOf(key, {NewUid(), {}, {}, {}}));
            continue;
        }
        // Back by an undo or a redo: the same identity, and no tombstone.
        const std::string uid = UidOf(removed->second);
        Put(std::move(removed->second));
        FRemoved.erase(removed);
        if (std::erase_if(FTombstones, [&](const TTaskTombstone& A) { return A.Uid == uid; })) Bump();
    }
}
