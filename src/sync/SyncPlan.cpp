#include "sync/SyncPlan.h"

#include "caldav/TaskMerge.h"
#include "ical/TodoMapping.h"

namespace {

using TKind = TRemoteSide::TKind;

std::optional<TSyncState> StateOf(const TPlanInput& AInput)
{
    if (AInput.Entry) return AInput.Entry->State;
    if (AInput.Tombstone) return AInput.Tombstone->State;
    return std::nullopt;
}

TSyncState StateOfRemote(const TRemoteSide& ARemote)
{
    return {ARemote.Href, ARemote.ETag, ARemote.Todo};
}

TLocalUpdate Listed(const std::string& AUid, const TTaskFields& AFields, std::optional<TSyncState> AState)
{
    return {TLocalUpdate::TKind::Listed, AUid, AFields, std::move(AState)};
}

TLocalUpdate Unlisted(const std::string& AUid, TSyncState AState)
{
    return {TLocalUpdate::TKind::Unlisted, AUid, {}, std::move(AState)};
}

TLocalUpdate Gone(const std::string& AUid)
{
    return {TLocalUpdate::TKind::Gone, AUid, {}, std::nullopt};
}

TWriteStep PutNew(const std::string& AUid, TVTodo ATodo)
{
    return {TWriteStep::TKind::PutNew, AUid, {}, {}, std::move(ATodo)};
}

// A VTODO the server has not taken yet, under a UID of its own.
TWriteStep NewTaskWrite(const std::string& AUid, const TTaskFields& AFields)
{
    return PutNew(AUid, WriteTodo(AFields, nullptr, AUid));
}

// An unlisted VTODO here (completed or cancelled elsewhere): it only follows
// the server.
TTaskPlan PlanUnlisted(const TPlanInput& AInput)
{
    TTaskPlan plan;
    if (AInput.Remote.Kind == TKind::Removed) {
        plan.Local.push_back(Gone(AInput.Uid));
    } else if (AInput.Remote.Kind == TKind::Changed) {
        const TTodoReading reading = ReadTodo(AInput.Remote.Todo);
        if (reading.Listed) {
            plan.Local.push_back(Listed(AInput.Uid, reading.Fields, StateOfRemote(AInput.Remote)));
            ++plan.Received;
        } else {
            plan.Local.push_back(Unlisted(AInput.Uid, StateOfRemote(AInput.Remote)));
        }
    }
    return plan;
}

// The server's item was completed or cancelled: the task leaves the list,
// unless it was edited here since; then the edit stays, as a task of its own.
TTaskPlan PlanCompletedRemotely(const TPlanInput& AInput, const std::optional<TTaskFields>& ABase)
{
    TTaskPlan plan;
    plan.Local.push_back(Unlisted(AInput.Uid, StateOfRemote(AInput.Remote)));
    const std::optional<TTaskFields>& local = AInput.Entry ? AInput.Entry->Fields : std::nullopt;
    if (!local) return plan;
    ++plan.Received;
    if (ABase && SameTaskFields(*ABase, *local)) return plan;
    const std::string uid = NewUid();
    plan.Local.push_back(Listed(uid, *local, std::nullopt));
    plan.Writes.push_back(NewTaskWrite(uid, *local));
    return plan;
}

// The VTODO a write starts from, so what the list does not show goes out as
// it came: the server's version, else the last synced one, else the one an
// import brought.
const TVTodo* LastKnown(const TPlanInput& AInput, const std::optional<TSyncState>& AState)
{
    if (AInput.Remote.Kind == TKind::Changed) return &AInput.Remote.Todo;
    if (AState && !AState->Base.Empty()) return &AState->Base;
    if (AInput.Entry && !AInput.Entry->Known.Empty()) return &AInput.Entry->Known;
    return nullptr;
}

// A task deleted here whose last synced version is not known (the registry
// keeps only where it was): deleted there while the server still has what
// this side saw, brought back when someone changed it since.
TTaskPlan PlanBareTombstone(const TPlanInput& AInput)
{
    TTaskPlan plan;
    const TSyncState& state = AInput.Tombstone->State;
    switch (AInput.Remote.Kind) {
    case TKind::Unchanged: plan.Writes.push_back({TWriteStep::TKind::Remove, AInput.Uid, state.Href, state.ETag, {}}); break;
    case TKind::Removed: plan.Local.push_back(Gone(AInput.Uid)); break;
    case TKind::Changed:
        plan.Local.push_back(Listed(AInput.Uid, ReadTodo(AInput.Remote.Todo).Fields, StateOfRemote(AInput.Remote)));
        ++plan.Received;
        break;
    }
    return plan;
}

} // namespace

bool HasLocalChange(const TLocalEntry& AEntry)
{
    if (!AEntry.Fields) return false;
    if (!AEntry.State) return true;
    const TTodoReading base = ReadTodo(AEntry.State->Base);
    return !base.Listed || !SameTaskFields(base.Fields, *AEntry.Fields);
}

TTaskPlan PlanTask(const TPlanInput& AInput)
{
    if (AInput.Entry && !AInput.Entry->Fields) return PlanUnlisted(AInput);
    if (!AInput.Entry && AInput.Tombstone && AInput.Tombstone->State.Base.Empty() &&
        !(AInput.Remote.Kind == TKind::Changed && !ReadTodo(AInput.Remote.Todo).Listed))
        return PlanBareTombstone(AInput);

    const std::optional<TSyncState> state = StateOf(AInput);
    std::optional<TTaskFields> base;
    if (state && !state->Base.Empty()) {
        const TTodoReading reading = ReadTodo(state->Base);
        if (reading.Listed) base = reading.Fields;
    }
    const TRemoteSide& remote = AInput.Remote;
    std::optional<TTodoReading> remoteReading;
    if (remote.Kind == TKind::Changed) {
        remoteReading = ReadTodo(remote.Todo);
        if (!remoteReading->Listed) return PlanCompletedRemotely(AInput, base);
    }

    const std::optional<TTaskFields> local = AInput.Entry ? AInput.Entry->Fields : std::nullopt;
    std::optional<TTaskFields> remoteFields;
    if (remoteReading) remoteFields = remoteReading->Fields;
    else if (remote.Kind == TKind::Unchanged && state) remoteFields = base;
    if (remote.Kind == TKind::Removed && AInput.KeepLost) base.reset();

    const TMergeResult merge = MergeTask(base, local, remoteFields);
    TTaskPlan plan;
    const bool remoteHere = remote.Kind == TKind::Changed || (remote.Kind == TKind::Unchanged && state);
    const QString href = remote.Kind == TKind::Changed ? remote.Href : state ? state->Href : QString();
    const QString etag = remote.Kind == TKind::Changed ? remote.ETag : state ? state->ETag : QString();

    // A task kept here takes the fetched version as its base: what the merge
    // took from it is then the server's, and a write that meets a newer
    // version (412) merges against it again.
    std::optional<TSyncState> fetched;
    if (remote.Kind == TKind::Changed) fetched = StateOfRemote(remote);
    if (merge.Local == TSideChange::Write) {
        plan.Local.push_back(Listed(AInput.Uid, *merge.Merged, fetched));
        ++plan.Received;
    } else if (merge.Local == TSideChange::Delete) {
        plan.Local.push_back(Gone(AInput.Uid));
        ++plan.Received;
    } else if (!merge.Merged && merge.Remote == TSideChange::None) {
        plan.Local.push_back(Gone(AInput.Uid)); // gone on both sides: forget it
    } else if (fetched && local) {
        plan.Local.push_back(Listed(AInput.Uid, *local, fetched));
    }

    if (merge.Remote == TSideChange::Write) {
        TVTodo todo = WriteTodo(*merge.Merged, LastKnown(AInput, state), AInput.Uid);
        if (remoteHere)
            plan.Writes.push_back({TWriteStep::TKind::PutUpdate, AInput.Uid, href, etag, std::move(todo)});
        else
            plan.Writes.push_back(PutNew(AInput.Uid, std::move(todo)));
    } else if (merge.Remote == TSideChange::Delete && remoteHere) {
        plan.Writes.push_back({TWriteStep::TKind::Remove, AInput.Uid, href, etag, {}});
    }

    if (merge.ConflictCopy) {
        const std::string uid = NewUid();
        plan.Local.push_back(Listed(uid, *merge.ConflictCopy, std::nullopt));
        plan.Writes.push_back(NewTaskWrite(uid, *merge.ConflictCopy));
        plan.Conflict = true;
    }
    return plan;
}
