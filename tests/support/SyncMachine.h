#pragma once
// One "machine" of the sync tests: an in-memory task list, its own CalDAV
// client of the collection and a sync engine over both, synced on demand
// (the event loop runs until the run's report came).
#include "EventLoopWait.h"
#include "MemorySyncLocal.h"

#include "sync/SyncEngine.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class TSyncMachine {
public:
    explicit TSyncMachine(const std::string& AUrl, std::string AUser = {}, std::string APassword = {})
    {
        EnsureCoreApplication();
        Connect(AUrl, std::move(AUser), std::move(APassword));
    }

    // The same tasks, synced with AUrl from now on (a dead address: offline).
    void Connect(const std::string& AUrl, std::string AUser = {}, std::string APassword = {})
    {
        FEngine.reset();
        TCalDavClientOptions options;
        options.Url = QString::fromStdString(AUrl);
        options.User = QString::fromStdString(AUser);
        options.Password = QString::fromStdString(APassword);
        options.Timeout = std::chrono::seconds(60);
        FClient = std::make_unique<TCalDavClient>(options);
        FEngine = std::make_unique<TSyncEngine>(*FClient, FLocal);
        if (FConfirm) FEngine->SetDeletionConfirmation(FConfirm);
    }
    // Every later server loss beyond the guard is answered with ADelete.
    void AnswerDeletions(std::optional<bool> ADelete)
    {
        FConfirm = {};
        if (ADelete)
            FConfirm = [answer = *ADelete](const TDeletionCheck& ACheck, std::function<void(bool)> AReply) {
                AReply(answer);
            };
        FEngine->SetDeletionConfirmation(FConfirm);
    }

    TSyncReport Sync(std::chrono::milliseconds APatience = std::chrono::seconds(120))
    {
        return Await<TSyncReport>([&](std::function<void(const TSyncReport&)> ADone) { FEngine->Run(ADone); },
                                  APatience);
    }

    TMemorySyncLocal& Local() { return FLocal; }
    TCalDavClient& Client() { return *FClient; }
    TSyncEngine& Engine() { return *FEngine; }

private:
    TMemorySyncLocal FLocal;
    std::unique_ptr<TCalDavClient> FClient;
    std::unique_ptr<TSyncEngine> FEngine;
    TSyncEngine::TConfirmDeletions FConfirm;
};
