#pragma once
// Two-way sync of the local tasks with one CalDAV task collection. A run
// lists what changed on the server since the last mark, fetches those items
// in batches, merges each task three ways against the VTODO of the last sync
// (SyncPlan.h), applies the server's side here as one change of the task
// list, and writes the local side with If-None-Match / If-Match; a write that
// meets a newer version (412) fetches it, merges again and retries, a few
// times at most. A server that lost many items (or all) deletes nothing here
// without the confirmation hook's yes; without the hook the run is refused.
//
// Everything is asynchronous: Run returns at once and its callback runs from
// the event loop. The mark moves on only when a run completed, so a run cut
// short is simply done again.
#include "caldav/CalDavClient.h"
#include "caldav/TaskMerge.h"
#include "sync/SyncLocal.h"
#include "sync/SyncReport.h"

#include <QObject>

#include <functional>
#include <memory>

class TSyncRun;

class TSyncEngine : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(const TSyncReport&)>;
    // Asked when the server lost items beyond the guard: ADelete(true) deletes
    // the tasks here, ADelete(false) keeps them (they go back to the server).
    using TConfirmDeletions = std::function<void(const TDeletionCheck&, std::function<void(bool)> ADelete)>;

    TSyncEngine(TCalDavClient& AClient, ISyncLocal& ALocal, QObject* AParent = nullptr);
    ~TSyncEngine() override;

    // Also handed to the client, so its requests log through it too.
    void SetLogger(TCalDavLogger ALogger);
    void SetDeletionConfirmation(TConfirmDeletions AConfirm);

    bool Running() const { return static_cast<bool>(FRun); }
    // Starts a run; ADone gets its report from the event loop, never inside
    // Run. While a run goes on, ADone gets Busy.
    void Run(TDone ADone);
    // Drops the run: its requests end, ADone never runs. What it applied or
    // wrote so far stays; the next run picks up from the old mark.
    void Cancel();

signals:
    void Finished(const TSyncReport& AReport);

private:
    TCalDavClient& FClient;
    ISyncLocal& FLocal;
    TCalDavLogger FLogger;
    TConfirmDeletions FConfirm;
    std::shared_ptr<TSyncRun> FRun;
};
