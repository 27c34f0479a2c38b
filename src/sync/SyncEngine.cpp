/*
 * Holds at most one sync run at a time and passes its report on. FRun doubles as the busy flag:
 * Run sets it, and the run's completion or Cancel clears it.
 */
#include "sync/SyncEngine.h"

#include "sync/SyncRun.h"

#include <QTimer>

TSyncEngine::TSyncEngine(TCalDavClient& AClient, ISyncLocal& ALocal, QObject* AParent)
    : QObject(AParent), FClient(AClient), FLocal(ALocal)
{
}

TSyncEngine::~TSyncEngine() = default;

void TSyncEngine::SetLogger(TCalDavLogger ALogger)
{
    FLogger = ALogger;
    FClient.SetLogger(std::move(ALogger));
}

void TSyncEngine::SetDeletionConfirmation(TConfirmDeletions AConfirm)
{
    FConfirm = std::move(AConfirm);
}

void TSyncEngine::Run(TDone ADone)
{
    if (FRun) {
        // Queued, so ADone is not called inside Run; with this as context, the call is dropped if
        // the engine is destroyed first.
        QTimer::singleShot(0, this, [ADone] {
            TSyncReport busy;
            busy.Outcome = TSyncOutcome::Busy;
            if (ADone) ADone(busy);
        });
        return;
    }
    TSyncRunHooks hooks{FLogger, FConfirm, [this, ADone](const TSyncReport& AReport) {
                            // The run's own step holds it until it returns.
                            FRun.reset();
                            // FRun is already empty here, so ADone may start the next run without
                            // getting Busy.
                            if (ADone) ADone(AReport);
                            emit Finished(AReport);
                        }};
    FRun = std::make_shared<TSyncRun>(FClient, FLocal, std::move(hooks));
    FRun->Start();
}

void TSyncEngine::Cancel()
{
    if (!FRun) return;
    FRun.reset();
    FClient.Cancel();
}
