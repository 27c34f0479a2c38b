#pragma once
// When the tasks are synced while the window runs: at start, a few seconds
// after a change made here (a burst of changes and its save make one sync),
// every N minutes, and on demand. A failed sync is tried again after a pause
// that grows with each failure (up to the interval); edits made meanwhile
// simply wait for it. Nothing here waits for the network: the engine's runs
// are asynchronous, and the last one's state (its time, or why it failed) is
// the status the window shows.
#include "caldav/CalDavClient.h"
#include "caldav/SyncSettings.h"
#include "sync/SyncEngine.h"
#include "tasklist/TaskListModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class TSyncController : public QObject, private TTaskListObserver {
    Q_OBJECT
public:
    // Asked when the server lost many items; the answer goes to ADelete.
    using TConfirm = TSyncEngine::TConfirmDeletions;
    // Told once per sync that made conflict copies, with their number.
    using TTellConflicts = std::function<void(int)>;

    // Watches AModel for changes made here; ALocal is the engine's side of it.
    // Both outlive the controller.
    TSyncController(TTaskListModel& AModel, ISyncLocal& ALocal, QObject* AParent = nullptr);
    ~TSyncController() override;

    // The server and its password (read from the secret store by the
    // caller); sync is off while ASettings.Url is empty. A run under way is
    // dropped; with sync on, one starts at once.
    void Configure(const TSyncSettings& ASettings, const QString& APassword);
    bool Enabled() const { return static_cast<bool>(FEngine); }

    // A sync now (the menu's command); one under way is followed by another.
    void SyncNow();
    bool Running() const { return FEngine && FEngine->Running(); }

    // The server's host name, "" while sync is off.
    QString Host() const { return FClient ? FClient->Collection().host() : QString(); }

    // What the window's status line says about the last sync.
    const QString& Status() const { return FStatus; }

    void SetConfirmDeletions(TConfirm AConfirm);
    void SetTellConflicts(TTellConflicts ATell) { FTellConflicts = std::move(ATell); }
    void SetLogger(TCalDavLogger ALogger);
    // For tests: the pause after a change, the first pause after a failure.
    void SetDelays(std::chrono::milliseconds AAfterChange, std::chrono::milliseconds AFirstRetry);

    static constexpr std::chrono::milliseconds kAfterChange{3000};
    static constexpr std::chrono::milliseconds kFirstRetry{30000};

signals:
    void StatusChanged(const QString& AStatus);
    void Synced(const TSyncReport& AReport);

private:
    void TasksChanged(const TTaskListChange& AChange) noexcept override;
    void Ended(const TSyncReport& AReport);
    void SetStatus(QString AStatus);
    std::chrono::milliseconds Interval() const;

    TTaskListModel& FModel;
    ISyncLocal& FLocal;
    TSyncSettings FSettings;
    std::unique_ptr<TCalDavClient> FClient;
    std::unique_ptr<TSyncEngine> FEngine;
    TConfirm FConfirm;
    TTellConflicts FTellConflicts;
    TCalDavLogger FLogger;
    QTimer FSoon;     // after a change, or a retry
    QTimer FPeriodic; // every N minutes
    std::chrono::milliseconds FAfterChange = kAfterChange;
    std::chrono::milliseconds FFirstRetry = kFirstRetry;
    int FFailures = 0;
    bool FAgain = false; // asked for while a run went on
    QString FStatus;
};

// The status line's words for a report ended at AWhen.
QString SyncStatusText(const TSyncReport& AReport, const QDateTime& AWhen, const QString& AHost);
