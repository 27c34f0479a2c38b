/*
 * Runs one sync as a chain of asynchronous steps, each started by the client's answer to the one
 * before. The listing and the fetched items are boiled down to FRemote, which holds what happened
 * on the server by UID. Once the guard against mass deletion has passed, each task concerned is
 * planned, the local changes are applied in one go, and only then are the writes sent. Answers to
 * the writes may start refetches and further writes; FPending counts those under way, and the last
 * one to end leads to the finish. Counts and the first write error gather in FReport.
 */
#include "sync/SyncRun.h"

#include "caldav/DavHref.h"
#include "ical/CalendarText.h"

#include <set>

namespace {

using TKind = TRemoteSide::TKind;

// The VTODO of a fetched item; none for an item that holds none (an event
// in a calendar of both kinds).
std::optional<TVTodo> TodoOfItem(const QByteArray& AData)
{
    // Only the first VTODO of the item is used; further ones in the same item are passed over.
    TCalendarReading reading = ReadCalendar(std::string_view(AData.constData(), static_cast<std::size_t>(AData.size())));
    if (reading.Todos.empty()) return std::nullopt;
    return std::move(reading.Todos.front());
}

QByteArray CalendarText(const TVTodo& ATodo)
{
    return QByteArray::fromStdString(WriteCalendar({ATodo}));
}

QString Uid(const std::string& AUid)
{
    return QString::fromStdString(AUid);
}

} // namespace

TSyncRun::TSyncRun(TCalDavClient& AClient, ISyncLocal& ALocal, TSyncRunHooks AHooks)
    : FClient(AClient), FLocal(ALocal), FHooks(std::move(AHooks))
{
}

// Turns a member step into a client callback. It relies on weak_from_this, so the run has to be
// owned by a shared_ptr before Start; otherwise the weak pointer is empty and the answers do
// nothing.
template <class T>
std::function<void(const T&)> TSyncRun::Resume(void (TSyncRun::*AStep)(const T&))
{
    return [weak = weak_from_this(), AStep](const T& AValue) {
        if (const auto run = weak.lock()) ((*run).*AStep)(AValue);
    };
}

void TSyncRun::Start()
{
    Log(TCalDavLogLevel::Information, QStringLiteral("Синхронизация: начало"));
    FClient.ListChanges(FLocal.Mark(), Resume(&TSyncRun::Listed));
}

// Compares the listing with the addresses and ETags kept here, to fetch only what differs and to
// note removals in FRemote.
void TSyncRun::Listed(const TChangeList& AList)
{
    if (AList.Error) return Fail(AList.Error);
    FList = AList;
    std::map<QString, QString> etagByHref;
    for (const TLocalEntry& entry : FLocal.Entries())
        if (entry.State) {
            FUidByHref[entry.State->Href] = entry.Uid;
            etagByHref[entry.State->Href] = entry.State->ETag;
        }
    // A task deleted here may still have its item on the server. Its address must be known too, or
    // the item would look new and its removal there would go unnoticed.
    for (const TLocalTombstone& tombstone : FLocal.Tombstones()) {
        FUidByHref[tombstone.State.Href] = tombstone.Uid;
        etagByHref[tombstone.State.Href] = tombstone.State.ETag;
    }

    QStringList toFetch;
    std::set<QString> listed;
    for (const TDavItemRef& item : AList.Changed) {
        // Noted even when the item needs no fetch: in a full listing, absence from this set is
        // what marks an item as removed.
        listed.insert(item.Href);
        const auto known = etagByHref.find(item.Href);
        // With "a1" kept here, a listed "a1" is skipped, while "a2" or an empty ETag is fetched,
        // since an empty one proves nothing.
        if (known == etagByHref.end() || item.ETag.isEmpty() || known->second != item.ETag) toFetch.push_back(item.Href);
    }
    auto removed = [&](const QString& AHref) {
        const auto uid = FUidByHref.find(AHref);
        // An address not known here is ignored: there is no task to remove for it.
        if (uid != FUidByHref.end()) FRemote[uid->second] = {TKind::Removed, AHref, {}, {}};
    };
    if (AList.Full) {
        // A full listing is compared by absence: with a, b and c known and only a and c listed, b
        // counts as removed.
        for (const auto& [href, uid] : FUidByHref)
            if (!listed.contains(href)) removed(href);
    } else {
        for (const QString& href : AList.Removed) removed(href);
    }
    Log(TCalDavLogLevel::Information,
        QStringLiteral("Синхронизация: на сервере изменено %1, удалено %2, запрашивается %3")
            .arg(AList.Unchanged ? 0 : static_cast<int>(AList.Changed.size()))
            .arg(static_cast<int>(FRemote.size()))
            .arg(toFetch.size()));
    // With nothing to fetch the run still goes on, as there may be removals to guard and local
    // changes to send.
    if (toFetch.isEmpty()) return Guard();
    FClient.Fetch(toFetch, Resume(&TSyncRun::Fetched));
}

void TSyncRun::Fetched(const TFetchResult& AResult)
{
    if (AResult.Error) return Fail(AResult.Error);
    // These were listed but gone by the time of the fetch, so they count as removals like those of
    // the listing.
    for (const QString& href : AResult.Missing) {
        const auto uid = FUidByHref.find(href);
        if (uid != FUidByHref.end()) FRemote[uid->second] = {TKind::Removed, href, {}, {}};
    }
    for (const TDavItem& item : AResult.Items) {
        std::optional<TVTodo> todo = TodoOfItem(item.Data);
        if (!todo) continue;
        const std::string uid = UidOf(*todo);
        // An item that now carries another UID than the one kept for its
        // address: the old task lost its item.
        const auto before = FUidByHref.find(item.Href);
        if (before != FUidByHref.end() && before->second != uid)
            FRemote[before->second] = {TKind::Removed, item.Href, {}, {}};
        // An item that moved to a new address was noted as Removed under its old one by Listed.
        // The same UID overwrites that here, so the task is merged as changed and not lost.
        FRemote[uid] = {TKind::Changed, item.Href, item.ETag, std::move(*todo)};
    }
    Guard();
}

// Stands between reading the server and changing anything: up to here neither the task list nor
// the server has been touched.
void TSyncRun::Guard()
{
    int known = 0;
    for (const TLocalEntry& entry : FLocal.Entries()) known += entry.State ? 1 : 0;
    known += static_cast<int>(FLocal.Tombstones().size());
    int lost = 0;
    int added = 0;
    for (const auto& [uid, remote] : FRemote) {
        if (remote.Kind == TKind::Removed) ++lost;
        else if (!FUidByHref.contains(remote.Href)) ++added;
    }
    // Changes since a mark don't tell how many items there are, so the number is worked out: 10
    // known, 4 lost and 1 added leave 7. A full listing is simply counted.
    const int present = FList.Full ? static_cast<int>(FList.Changed.size()) : known - lost + added;
    const TDeletionCheck check = CheckServerDeletions(known, lost, present);
    if (!check.NeedsConfirmation) return Merge(false);

    Log(TCalDavLogLevel::Warning, QStringLiteral("Синхронизация: на сервере пропало %1 из %2 задач%3")
                                      .arg(lost)
                                      .arg(known)
                                      .arg(check.Emptied ? QStringLiteral(" (список пуст)") : QString()));
    // With nobody to ask, the run ends as Refused. Finish then leaves the mark alone, so the next
    // run starts from the same mark.
    if (!FHooks.Confirm) {
        FReport.Outcome = TSyncOutcome::Refused;
        FReport.Deletions = check;
        return Finish();
    }
    // The answer may come much later; the callback doesn't keep the run alive. Agreeing to delete
    // means AKeepLost is false, hence the negation below.
    FHooks.Confirm(check, [weak = weak_from_this()](bool ADelete) {
        if (const auto run = weak.lock()) {
            run->Log(TCalDavLogLevel::Information, ADelete ? QStringLiteral("Синхронизация: удаление подтверждено")
                                                           : QStringLiteral("Синхронизация: задачи оставлены и отправляются снова"));
            run->Merge(!ADelete);
        }
    });
}

void TSyncRun::Merge(bool AKeepLost)
{
    // The plan inputs point into these two vectors, so both must stay alive and unchanged until
    // the planning loop is over.
    const std::vector<TLocalEntry> entries = FLocal.Entries();
    const std::vector<TLocalTombstone> tombstones = FLocal.Tombstones();
    std::map<std::string, TPlanInput> inputs;
    for (const auto& [uid, remote] : FRemote) inputs[uid] = {uid, nullptr, nullptr, remote, AKeepLost};
    // An entry changed on neither side gets no input and costs no plan.
    for (const TLocalEntry& entry : entries)
        if (inputs.contains(entry.Uid) || HasLocalChange(entry)) {
            TPlanInput& input = inputs[entry.Uid];
            input.Uid = entry.Uid;
            input.Entry = &entry;
            input.KeepLost = AKeepLost;
        }
    // Each tombstone is planned even when the server reported nothing for it, because the deletion
    // here may still have to be sent.
    for (const TLocalTombstone& tombstone : tombstones) {
        TPlanInput& input = inputs[tombstone.Uid];
        input.Uid = tombstone.Uid;
        input.Tombstone = &tombstone;
        input.KeepLost = AKeepLost;
    }

    std::vector<TLocalUpdate> updates;
    std::vector<TTaskPlan> plans;
    for (const auto& [uid, input] : inputs) {
        TTaskPlan plan = PlanTask(input);
        updates.insert(updates.end(), plan.Local.begin(), plan.Local.end());
        FReport.Received += plan.Received;
        FReport.Conflicts += plan.Conflict ? 1 : 0;
        plans.push_back(std::move(plan));
    }
    // All plans are gathered before this single call, so the local side can take the changes as
    // one step, ahead of the writes.
    if (!updates.empty()) FLocal.Apply(updates);
    int writes = 0;
    for (const TTaskPlan& plan : plans) writes += static_cast<int>(plan.Writes.size());
    Log(TCalDavLogLevel::Information, QStringLiteral("Синхронизация: изменений здесь %1, конфликтов %2, записей на сервер %3")
                                          .arg(FReport.Received)
                                          .arg(FReport.Conflicts)
                                          .arg(writes));
    ++FPending; // the writes below may all end before the loop does
    for (const TTaskPlan& plan : plans)
        for (const TWriteStep& step : plan.Writes) Send(step, 1);
    // Gives back the extra count taken above. With no writes at all, this call is what brings
    // FPending to 0 and ends the run.
    WriteEnded();
}

// Does for one replanned task what Merge does for all of them. The caller still holds its own
// count in FPending, so the run can't end in between.
void TSyncRun::Carry(const TTaskPlan& APlan, int AAttempt)
{
    if (!APlan.Local.empty()) FLocal.Apply(APlan.Local);
    FReport.Received += APlan.Received;
    FReport.Conflicts += APlan.Conflict ? 1 : 0;
    for (const TWriteStep& step : APlan.Writes) Send(step, AAttempt);
}

void TSyncRun::Send(const TWriteStep& AStep, int AAttempt)
{
    // Counted before the client is called, since the answer may come within the call. The callback
    // copies the step because the plan it came from may be gone by then.
    ++FPending;
    auto done = [weak = weak_from_this(), AStep, AAttempt](const TWriteResult& AResult) {
        if (const auto run = weak.lock()) run->Written(AStep, AAttempt, AResult);
    };
    switch (AStep.Kind) {
    case TWriteStep::TKind::PutNew: FClient.PutNew(Uid(AStep.Uid), CalendarText(AStep.Todo), done); break;
    case TWriteStep::TKind::PutUpdate: FClient.PutUpdate(AStep.Href, AStep.ETag, CalendarText(AStep.Todo), done); break;
    case TWriteStep::TKind::Remove: FClient.Remove(AStep.Href, AStep.ETag, done); break;
    }
}

// Settles one write. Whatever follows from it must be started before WriteEnded at the end, or
// FPending could reach 0 with work still to do.
void TSyncRun::Written(const TWriteStep& AStep, int AAttempt, const TWriteResult& AResult)
{
    const bool removing = AStep.Kind == TWriteStep::TKind::Remove;
    switch (AResult.Outcome) {
    case TWriteOutcome::Done:
        ++FReport.Sent;
        if (removing) {
            FLocal.ForgetTombstone(AStep.Uid);
        } else {
            // The VTODO that was sent becomes the merge base, not the task as it is now, so an
            // edit made during the write still differs from the base.
            FLocal.Remember(AStep.Uid, {AResult.Href, AResult.ETag, AStep.Todo});
            FCreated = FCreated || AStep.Kind == TWriteStep::TKind::PutNew;
            if (AResult.ETag.isEmpty()) FUnknownETags[AResult.Href] = AStep.Uid;
        }
        break;
    // For a deletion this is the wanted result, though it isn't counted as sent. For an update the
    // task is planned again as removed on the server.
    case TWriteOutcome::Gone:
        if (removing)
            FLocal.ForgetTombstone(AStep.Uid);
        else
            Replan(AStep.Uid, {TKind::Removed, AStep.Href, {}, {}}, AAttempt + 1);
        break;
    case TWriteOutcome::PreconditionFailed:
        Log(TCalDavLogLevel::Information,
            QStringLiteral("Синхронизация: %1 изменён на сервере после чтения (412), попытка %2").arg(Uid(AStep.Uid)).arg(AAttempt));
        // The first send is attempt 1, so with kWriteAttempts at 4, refusals 1 to 3 lead to a
        // refetch and the fourth becomes the run's error, unless an earlier one is kept.
        if (AAttempt < kWriteAttempts) {
            Refetch(AStep, AAttempt);
        } else if (!FReport.Error) {
            FReport.Error = {TCalDavErrorKind::Server, 412, QStringLiteral("элемент всё время меняется на сервере")};
        }
        break;
    case TWriteOutcome::Failed:
        Log(TCalDavLogLevel::Warning, QStringLiteral("Синхронизация: запись %1 не удалась").arg(Uid(AStep.Uid)));
        // One failed write doesn't stop the others; the first error is the one reported.
        if (!FReport.Error) FReport.Error = AResult.Error;
        break;
    }
    WriteEnded();
}

void TSyncRun::Refetch(const TWriteStep& AStep, int AAttempt)
{
    // A new item's step carries no address yet, so it is derived from the collection and the UID.
    const QString href = AStep.Kind == TWriteStep::TKind::PutNew ? ItemHref(FClient.Collection(), Uid(AStep.Uid)) : AStep.Href;
    ++FPending;
    FClient.Fetch({href}, [weak = weak_from_this(), uid = AStep.Uid, href, AAttempt](const TFetchResult& AResult) {
        const auto run = weak.lock();
        if (!run) return;
        std::optional<TVTodo> todo;
        if (!AResult.Items.empty()) todo = TodoOfItem(AResult.Items.front().Data);
        if (AResult.Error) {
            if (!run->FReport.Error) run->FReport.Error = AResult.Error;
        } else if (todo && UidOf(*todo) == uid) {
            const TDavItem& item = AResult.Items.front();
            run->Replan(uid, {TKind::Changed, item.Href, item.ETag, std::move(*todo)}, AAttempt + 1);
        } else {
            // Nothing usable is at the address, or another task's item is; either way this task
            // has no item there.
            run->Replan(uid, {TKind::Removed, href, {}, {}}, AAttempt + 1);
        }
        run->WriteEnded();
    });
}

// Reads the local side afresh, as Merge and the writes since then may have changed the task, its
// state or its tombstone.
void TSyncRun::Replan(const std::string& AUid, const TRemoteSide& ARemote, int AAttempt)
{
    TPlanInput input{AUid, nullptr, nullptr, ARemote, false};
    const std::vector<TLocalEntry> entries = FLocal.Entries();
    const std::vector<TLocalTombstone> tombstones = FLocal.Tombstones();
    for (const TLocalEntry& entry : entries)
        if (entry.Uid == AUid) input.Entry = &entry;
    for (const TLocalTombstone& tombstone : tombstones)
        if (tombstone.Uid == AUid) input.Tombstone = &tombstone;
    Carry(PlanTask(input), AAttempt);
}

void TSyncRun::WriteEnded()
{
    if (--FPending > 0 || FEnded) return;
    if (FUnknownETags.empty()) return Finish();
    QStringList hrefs;
    for (const auto& [href, uid] : FUnknownETags) hrefs.push_back(href);
    // This fetch isn't counted in FPending: no write is left, and LearnedETags goes straight to
    // Finish.
    FClient.Fetch(hrefs, Resume(&TSyncRun::LearnedETags));
}

void TSyncRun::LearnedETags(const TFetchResult& AResult)
{
    if (AResult.Error && !FReport.Error) FReport.Error = AResult.Error;
    for (const TDavItem& item : AResult.Items) {
        const auto uid = FUnknownETags.find(item.Href);
        std::optional<TVTodo> todo = TodoOfItem(item.Data);
        // ETag and VTODO are kept from the same answer, so they describe one version. An item
        // missing from the answer keeps its empty ETag and is fetched again when next listed.
        if (uid != FUnknownETags.end() && todo) FLocal.Remember(uid->second, {item.Href, item.ETag, std::move(*todo)});
    }
    Finish();
}

void TSyncRun::Finish()
{
    if (FEnded) return;
    FEnded = true;
    // A Refused run keeps its outcome; only a seemingly complete one with an error turns into
    // Failed.
    if (FReport.Outcome == TSyncOutcome::Completed && FReport.Error) FReport.Outcome = TSyncOutcome::Failed;
    // The mark moves on only after full success. After a failure the next run lists from the old
    // mark and sees the same changes again.
    if (FReport.Outcome == TSyncOutcome::Completed) {
        // An item made after the token and deleted before the next listing
        // may be left out of the changes since it (Xandikos does): after
        // making items, the next run lists every member once.
        TSyncMark mark = FList.Mark;
        if (FCreated) mark.SyncToken.clear();
        FLocal.SetMark(mark);
    }
    Log(FReport.Outcome == TSyncOutcome::Completed ? TCalDavLogLevel::Information : TCalDavLogLevel::Warning,
        QStringLiteral("Синхронизация: ") + DescribeSyncReport(FReport, FClient.Collection().host()));
    if (FHooks.Done) FHooks.Done(FReport);
}

// Used by the listing and the first fetch, before anything is applied or written, so such a
// failure leaves the tasks and the mark as they were.
void TSyncRun::Fail(const TCalDavError& AError)
{
    FReport.Error = AError;
    Finish();
}

void TSyncRun::Log(TCalDavLogLevel ALevel, const QString& AText) const
{
    if (FHooks.Logger) FHooks.Logger(ALevel, AText);
}
