/*
 * Translates between the sync, which names tasks by UID, and the task list, which names them by
 * key. Reading joins the rows with their identities and adds the unlisted tasks that have a place
 * on the server. Applying goes in two stages: the rows change first in one batch, then the
 * identities are brought into line, since a new row has no key before that. The remaining calls
 * store the outcome of single writes and the mark of a completed run.
 */
#include "sync/TaskListSyncLocal.h"

#include "identity/EntryProperties.h"
#include "ical/TodoMapping.h"

namespace {

std::optional<TSyncState> StateIn(const std::optional<std::string>& AHref, const std::optional<std::string>& AETag,
                                  const TVTodo& ABase)
{
    // Both parts are needed: an address without an ETag property, or the reverse, counts as never
    // synced.
    if (!AHref || !AETag) return std::nullopt;
    return TSyncState{QString::fromStdString(*AHref), QString::fromStdString(*AETag), ABase};
}

// An empty string still becomes a value, so an ETag the server did not tell is handed on as empty
// and not as absent.
std::optional<std::string> Text(const QString& AValue)
{
    return AValue.toStdString();
}

} // namespace

TTaskListSyncLocal::TTaskListSyncLocal(TTaskListModel& AModel, TTaskIdentities& AIdentities)
    : FModel(AModel), FIdentities(AIdentities)
{
}

std::vector<TLocalEntry> TTaskListSyncLocal::Entries() const
{
    std::vector<TLocalEntry> result;
    result.reserve(static_cast<std::size_t>(FModel.Count()) + FIdentities.Unlisted().size());
    for (int row = 0; row < FModel.Count(); ++row) {
        const TTaskKey key = FModel.KeyAt(row);
        TLocalEntry entry;
        entry.Uid = FIdentities.UidOf(key);
        entry.Fields = FModel.At(row).Fields();
        const std::optional<TTaskIdentity> identity = FIdentities.Find(key);
        const TVTodo todo = identity ? identity->Todo : TVTodo{};
        entry.State = StateIn(FIdentities.Property(key, kSyncHrefProperty), FIdentities.Property(key, kSyncETagProperty), todo);
        // Without a place on the server the VTODO can't serve as a merge base, so it is handed
        // over separately.
        if (!entry.State) entry.Known = todo;
        result.push_back(std::move(entry));
    }
    // Unlisted tasks have no row, so their Fields stay at the defaults.
    for (const TTaskIdentity& unlisted : FIdentities.Unlisted()) {
        TLocalEntry entry;
        entry.Uid = unlisted.Uid;
        entry.State = StateIn(PropertyIn(unlisted.Other, kSyncHrefProperty), PropertyIn(unlisted.Other, kSyncETagProperty),
                              unlisted.Todo);
        // One that never was on the server (an import's) is only kept.
        if (entry.State) result.push_back(std::move(entry));
    }
    return result;
}

std::vector<TLocalTombstone> TTaskListSyncLocal::Tombstones() const
{
    std::vector<TLocalTombstone> result;
    // A deleted task without a server address and ETag has nothing to delete there and is left
    // out. The base isn't kept for the others.
    for (const TTaskTombstone& tombstone : FIdentities.Tombstones())
        if (auto state = StateIn(tombstone.Property(kSyncHrefProperty), tombstone.Property(kSyncETagProperty), {}))
            result.push_back({tombstone.Uid, std::move(*state)});
    return result;
}

TSyncMark TTaskListSyncLocal::Mark() const
{
    return {QString::fromStdString(FIdentities.FileProperty(kSyncTokenProperty).value_or("")),
            QString::fromStdString(FIdentities.FileProperty(kSyncCTagProperty).value_or(""))};
}

void TTaskListSyncLocal::Apply(const std::vector<TLocalUpdate>& AUpdates)
{
    using TKind = TLocalUpdate::TKind;
    TTaskBatch batch;
    // Runs parallel to the keys in the batch's result: both follow the order of the Add steps.
    std::vector<const TLocalUpdate*> added;
    for (const TLocalUpdate& update : AUpdates) {
        const TTaskKey key = FIdentities.KeyOf(update.Uid);
        if (update.Kind == TKind::Listed && key) {
            batch.Edit(key, update.Fields);
        } else if (update.Kind == TKind::Listed) {
            batch.Add(update.Fields);
            // Points into AUpdates, which outlives the use below.
            added.push_back(&update);
        } else if (key) {
            // Reached by any kind but Listed, so a task that becomes unlisted loses its row here
            // and is kept as an identity below.
            batch.Delete(key);
        }
    }
    const TTaskBatchResult result = FModel.Apply(batch, TChangeSource::Sync);
    // A new row takes its UID from its VTODO: the server's, or one made for
    // a task that has none there yet (a conflict copy).
    for (std::size_t i = 0; i < added.size() && i < result.Added.size(); ++i) {
        const TLocalUpdate& update = *added[i];
        // Must come before the next loop, which finds the new rows by their UID through KeyOf.
        FIdentities.SetTodo(result.Added[i], update.State ? update.State->Base : WriteTodo(update.Fields, nullptr, update.Uid));
    }
    for (const TLocalUpdate& update : AUpdates) {
        if (update.Kind == TKind::Unlisted && update.State) KeepUnlisted(update.Uid, *update.State);
        if (update.Kind != TKind::Unlisted) FIdentities.RemoveUnlisted(update.Uid);
        if (update.Kind == TKind::Listed && update.State)
            if (const TTaskKey key = FIdentities.KeyOf(update.Uid)) SetState(key, *update.State);
        // A tombstone left behind could enter the next run as a deletion made here, against the
        // update just applied.
        FIdentities.ForgetTombstone(update.Uid);
    }
}

// A UID that is neither in a row nor unlisted is ignored: the task may have been deleted here
// while its write was under way.
void TTaskListSyncLocal::Remember(const std::string& AUid, const TSyncState& AState)
{
    if (const TTaskKey key = FIdentities.KeyOf(AUid)) return SetState(key, AState);
    // KeepUnlisted changes the collection being walked, so the loop has to end with that call.
    for (const TTaskIdentity& unlisted : FIdentities.Unlisted())
        if (unlisted.Uid == AUid) return KeepUnlisted(AUid, AState);
}

void TTaskListSyncLocal::ForgetTombstone(const std::string& AUid)
{
    FIdentities.ForgetTombstone(AUid);
}

void TTaskListSyncLocal::SetMark(const TSyncMark& AMark)
{
    // An empty token is passed as no value, which Mark reads back as an empty string.
    FIdentities.SetFileProperty(kSyncTokenProperty, AMark.SyncToken.isEmpty() ? std::nullopt : Text(AMark.SyncToken));
    FIdentities.SetFileProperty(kSyncCTagProperty, AMark.CTag.isEmpty() ? std::nullopt : Text(AMark.CTag));
}

// The three parts belong together: a new ETag beside an old base would have the next merge compare
// with the wrong version.
void TTaskListSyncLocal::SetState(TTaskKey AKey, const TSyncState& AState)
{
    FIdentities.SetTodo(AKey, AState.Base);
    FIdentities.SetProperty(AKey, kSyncHrefProperty, Text(AState.Href));
    FIdentities.SetProperty(AKey, kSyncETagProperty, Text(AState.ETag));
}

void TTaskListSyncLocal::KeepUnlisted(const std::string& AUid, const TSyncState& AState)
{
    TTaskIdentity identity;
    identity.Uid = AUid;
    identity.Todo = AState.Base;
    SetPropertyIn(identity.Other, kSyncHrefProperty, Text(AState.Href));
    SetPropertyIn(identity.Other, kSyncETagProperty, Text(AState.ETag));
    FIdentities.AddUnlisted(std::move(identity));
}
