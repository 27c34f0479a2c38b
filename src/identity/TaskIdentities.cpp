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

TTaskIdentities::TTaskIdentities(TTaskListModel& AModel) : FModel(AModel)
{
    FModel.AddObserver(*this);
}

TTaskIdentities::~TTaskIdentities()
{
    FModel.RemoveObserver(*this);
}

void TTaskIdentities::Bump() const
{
    ++FRevision;
    if (FChanged) FChanged();
}

void TTaskIdentities::Put(TTaskKey AKey, TTaskIdentity AIdentity) const
{
    FKeyOfUid[AIdentity.Uid] = AKey;
    FWritten.erase(AKey);
    FEntries.insert_or_assign(AKey, std::move(AIdentity));
}

TTaskIdentity TTaskIdentities::Take(TTaskKey AKey)
{
    const auto entry = FEntries.find(AKey);
    if (entry == FEntries.end()) return {};
    if (const auto uid = FKeyOfUid.find(entry->second.Uid); uid != FKeyOfUid.end() && uid->second == AKey)
        FKeyOfUid.erase(uid);
    TTaskIdentity taken = std::move(entry->second);
    FEntries.erase(entry);
    FWritten.erase(AKey);
    return taken;
}

TTaskIdentity* TTaskIdentities::Entry(TTaskKey AKey) const
{
    if (const auto found = FEntries.find(AKey); found != FEntries.end()) return &found->second;
    if (AKey == 0 || FModel.IndexOf(AKey) < 0) return nullptr;
    // A row of the load Adopt has not matched (or no side file came).
    Put(AKey, {NewUid(), {}, {}, {}});
    Bump();
    return &FEntries.at(AKey);
}

void TTaskIdentities::Adopt(TIdentityFile AFile)
{
    std::vector<TTaskFields> records;
    records.reserve(static_cast<std::size_t>(FModel.Count()));
    for (int row = 0; row < FModel.Count(); ++row) records.push_back(FModel.At(row).Fields());
    TIdentityFile matched = MatchIdentities(AFile, records);

    FEntries.clear();
    FKeyOfUid.clear();
    FWritten.clear();
    for (int row = 0; row < FModel.Count(); ++row)
        Put(FModel.KeyAt(row), std::move(matched.Listed[static_cast<std::size_t>(row)]));
    FUnlisted = std::move(matched.Unlisted);

    FTombstones.clear();
    FFileLines.clear();
    std::unordered_set<std::string> uids;
    for (const TComponentPart& part : PartsOf(AFile.Other, 0, AFile.Other.size())) {
        if (part.Is(kTombstone)) {
            if (std::optional<TTaskTombstone> tombstone = TombstoneOf(AFile.Other, part);
                tombstone && uids.insert(tombstone->Uid).second)
                FTombstones.push_back(std::move(*tombstone));
            continue;
        }
        const TContentLines lines = LinesOf(AFile.Other, part);
        FFileLines.insert(FFileLines.end(), lines.begin(), lines.end());
    }
    // A synced task whose record another program removed between runs.
    for (TTaskIdentity& saved : AFile.Listed)
        if (!FKeyOfUid.contains(saved.Uid) && ServerKnows(saved.Other) && uids.insert(saved.Uid).second)
            FTombstones.push_back({std::move(saved.Uid), std::move(saved.Other)});
    Bump();
}

std::string TTaskIdentities::UidOf(TTaskKey AKey) const
{
    const TTaskIdentity* entry = Entry(AKey);
    return entry ? entry->Uid : std::string();
}

TTaskKey TTaskIdentities::KeyOf(std::string_view AUid) const
{
    const auto found = FKeyOfUid.find(std::string(AUid));
    return found == FKeyOfUid.end() ? 0 : found->second;
}

const TTaskIdentity* TTaskIdentities::Find(TTaskKey AKey) const
{
    return Entry(AKey);
}

void TTaskIdentities::SetTodo(TTaskKey AKey, TVTodo ATodo)
{
    TTaskIdentity* entry = Entry(AKey);
    if (!entry) return;
    const std::string uid = ::UidOf(ATodo);
    if (!uid.empty() && uid != entry->Uid && KeyOf(uid) == 0) {
        TTaskIdentity renamed = Take(AKey);
        renamed.Uid = uid;
        Put(AKey, std::move(renamed));
        entry = &FEntries.at(AKey);
    }
    entry->Todo = std::move(ATodo);
    FWritten.erase(AKey);
    Bump();
}

std::optional<std::string> TTaskIdentities::Property(TTaskKey AKey, std::string_view AName) const
{
    const TTaskIdentity* entry = Entry(AKey);
    return entry ? PropertyIn(entry->Other, AName) : std::nullopt;
}

void TTaskIdentities::SetProperty(TTaskKey AKey, std::string_view AName, std::optional<std::string> AValue)
{
    if (TTaskIdentity* entry = Entry(AKey); entry && SetPropertyIn(entry->Other, AName, AValue)) {
        FWritten.erase(AKey);
        Bump();
    }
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

std::string TTaskIdentities::Text() const
{
    std::vector<std::string_view> listed;
    listed.reserve(static_cast<std::size_t>(FModel.Count()));
    for (int row = 0; row < FModel.Count(); ++row) {
        const TTaskView task = FModel.At(row);
        listed.push_back(WrittenEntry(task.Key(), task.Fields()));
    }
    if (FWritten.size() > listed.size() + kWrittenSlack)
        std::erase_if(FWritten, [this](const auto& AWritten) { return !FEntries.contains(AWritten.first); });
    TContentLines other = FFileLines;
    for (const TTaskTombstone& tombstone : FTombstones) {
        const TContentLines lines = TombstoneLines(tombstone);
        other.insert(other.end(), lines.begin(), lines.end());
    }
    return WriteIdentityFile(listed, FUnlisted, other);
}

// An entry is written again only when it or its row's values changed: with
// many tasks, writing every entry anew for each save held the window.
const std::string& TTaskIdentities::WrittenEntry(TTaskKey AKey, TTaskFields ARecord) const
{
    const auto written = FWritten.find(AKey);
    if (written != FWritten.end() && written->second.Record == ARecord) return written->second.Text;
    TTaskIdentity identity = *Entry(AKey);
    identity.Record = std::move(ARecord);
    std::string text = ListedEntryText(identity);
    TWritten& kept = FWritten[AKey];
    kept.Record = std::move(identity.Record);
    kept.Text = std::move(text);
    return kept.Text;
}

void TTaskIdentities::TasksChanging(const TTaskListChange& AChange) noexcept
{
    if (AChange.Kind == TTaskListChange::TKind::Removed) RowsRemoving(AChange.Row, AChange.Count, AChange.Source);
}

void TTaskIdentities::TasksChanged(const TTaskListChange& AChange) noexcept
{
    switch (AChange.Kind) {
    case TTaskListChange::TKind::Inserted: RowsInserted(AChange.Row, AChange.Count); break;
    case TTaskListChange::TKind::Reset:
        // Every row is new; entries come with Adopt, or on first asking.
        FEntries.clear();
        FKeyOfUid.clear();
        FRemoved.clear();
        FWritten.clear();
        break;
    default: break;
    }
}

void TTaskIdentities::RowsRemoving(int ARow, int ACount, TChangeSource ASource)
{
    for (int row = ARow; row < ARow + ACount; ++row) {
        const TTaskKey key = FModel.KeyAt(row);
        TTaskIdentity* entry = Entry(key);
        if (!entry) continue;
        if (ASource != TChangeSource::Load && ServerKnows(entry->Other)) {
            std::erase_if(FTombstones, [&](const TTaskTombstone& A) { return A.Uid == entry->Uid; });
            FTombstones.push_back({entry->Uid, entry->Other});
            Bump();
        }
        FRemoved.insert_or_assign(key, Take(key));
    }
}

void TTaskIdentities::RowsInserted(int ARow, int ACount)
{
    for (int row = ARow; row < ARow + ACount; ++row) {
        const TTaskKey key = FModel.KeyAt(row);
        const auto removed = FRemoved.find(key);
        if (removed == FRemoved.end()) {
            Put(key, {NewUid(), {}, {}, {}});
            continue;
        }
        // Back by an undo or a redo: the same identity, and no tombstone.
        const std::string uid = removed->second.Uid;
        Put(key, std::move(removed->second));
        FRemoved.erase(removed);
        if (std::erase_if(FTombstones, [&](const TTaskTombstone& A) { return A.Uid == uid; })) Bump();
    }
}
