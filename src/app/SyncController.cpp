/*
 * Starts sync runs on one engine and decides when the next one comes. List changes, the periodic
 * timer, retries and direct calls all lead to SyncNow, which starts a run or notes that another is
 * wanted. The engine reports to Ended, which counts failures, arms FSoon and sets the status.
 * Until Configure has built an engine, SyncNow and TasksChanged do nothing.
 */
#include "app/SyncController.h"

#include <algorithm>

TSyncController::TSyncController(TTaskListModel& AModel, ISyncLocal& ALocal, QObject* AParent)
    : QObject(AParent), FModel(AModel), FLocal(ALocal)
{
    FSoon.setSingleShot(true);
    connect(&FSoon, &QTimer::timeout, this, &TSyncController::SyncNow);
    connect(&FPeriodic, &QTimer::timeout, this, &TSyncController::SyncNow);
    FModel.AddObserver(*this);
}

// The engine is dropped here, while the timers and FStatus that its callback uses still exist; as
// later members they would be destroyed before it.
TSyncController::~TSyncController()
{
    FModel.RemoveObserver(*this);
    FEngine.reset();
}

void TSyncController::Configure(const TSyncSettings& ASettings, const QString& APassword)
{
    // The engine is built on *FClient, so it goes before the client.
    FEngine.reset();
    FClient.reset();
    FSoon.stop();
    FPeriodic.stop();
    FFailures = 0;
    FAgain = false;
    FSettings = ASettings;
    if (!ASettings.Enabled()) {
        SetStatus(QStringLiteral("Синхронизация выключена"));
        return;
    }
    TCalDavClientOptions options;
    options.Url = ASettings.Url;
    options.User = ASettings.User;
    options.Password = APassword;
    FClient = std::make_unique<TCalDavClient>(options);
    FEngine = std::make_unique<TSyncEngine>(*FClient, FLocal);
    FEngine->SetLogger(FLogger);
    FEngine->SetDeletionConfirmation(FConfirm);
    if (Interval().count() > 0) FPeriodic.start(Interval());
    SyncNow();
}

void TSyncController::SyncNow()
{
    if (!FEngine) return;
    FSoon.stop();
    if (FEngine->Running()) {
        // However many requests come during a run, Ended starts one more for them.
        FAgain = true;
        return;
    }
    SetStatus(QStringLiteral("Синхронизация…"));
    FEngine->Run([this](const TSyncReport& AReport) { Ended(AReport); });
}

void TSyncController::SetConfirmDeletions(TConfirm AConfirm)
{
    FConfirm = std::move(AConfirm);
    if (FEngine) FEngine->SetDeletionConfirmation(FConfirm);
}

void TSyncController::SetLogger(TCalDavLogger ALogger)
{
    FLogger = std::move(ALogger);
    if (FEngine) FEngine->SetLogger(FLogger);
}

void TSyncController::SetDelays(std::chrono::milliseconds AAfterChange, std::chrono::milliseconds AFirstRetry)
{
    FAfterChange = AAfterChange;
    FFirstRetry = AFirstRetry;
}

void TSyncController::TasksChanged(const TTaskListChange& AChange) noexcept
{
    // The sync's own changes and a load need no sync of their own.
    if (!FEngine || AChange.Source == TChangeSource::Sync || AChange.Source == TChangeSource::Load) return;
    // Each change restarts the single-shot timer: with the default 3 s, changes at 0, 1 and 2 s
    // give one sync at 5 s.
    if (FFailures == 0) FSoon.start(FAfterChange); // after a failure the retry's pause stands
}

void TSyncController::Ended(const TSyncReport& AReport)
{
    if (AReport.Outcome == TSyncOutcome::Busy) return;
    const bool completed = AReport.Outcome == TSyncOutcome::Completed;
    FFailures = completed ? 0 : FFailures + 1;
    QString status = SyncStatusText(AReport, QDateTime::currentDateTime(), FClient->Collection().host());
    if (FAgain) {
        FAgain = false;
        // The zero delay starts the next run from the event loop, not inside the engine's
        // callback; even after a failure there is no pause.
        FSoon.start(0);
    } else if (!completed && !IsCredentialsError(AReport.Error)) {
        // 1, 2, 4... times the first pause, never longer than the interval.
        std::chrono::milliseconds pause = FFirstRetry * (1 << std::min(FFailures - 1, 10));
        // With the default 30 s and a 5 minute interval the pauses are 30, 60, 120, 240, then 300
        // s. The exponent stops at 10 to keep the shift in range.
        if (Interval().count() > 0) pause = std::min(pause, Interval());
        FSoon.start(pause);
        // Rounded up to whole seconds: 1500 ms shows as 2.
        status += QStringLiteral("; следующая попытка через %1 с").arg((pause.count() + 999) / 1000);
    }
    SetStatus(status);
    if (AReport.Conflicts > 0 && FTellConflicts) FTellConflicts(AReport.Conflicts);
    emit Synced(AReport);
}

void TSyncController::SetStatus(QString AStatus)
{
    if (AStatus == FStatus) return;
    FStatus = std::move(AStatus);
    emit StatusChanged(FStatus);
}

std::chrono::milliseconds TSyncController::Interval() const
{
    return std::chrono::minutes(FSettings.IntervalMinutes);
}

QString SyncStatusText(const TSyncReport& AReport, const QDateTime& AWhen, const QString& AHost)
{
    const QString when = AWhen.toString(QStringLiteral("HH:mm"));
    if (AReport.Outcome == TSyncOutcome::Completed)
        return QStringLiteral("Синхронизировано в %1: %2").arg(when, DescribeSyncReport(AReport, AHost));
    return QStringLiteral("%1 (%2)").arg(DescribeSyncReport(AReport, AHost), when);
}
