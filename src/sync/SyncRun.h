#pragma once
// One run of the sync engine (SyncEngine.h), step by step: list, fetch,
// guard, merge and apply, write (retrying on 412), learn unknown ETags,
// keep the mark. Callbacks hold it weakly, so a dropped run ends quietly.
#include "caldav/CalDavClient.h"
#include "sync/SyncLocal.h"
#include "sync/SyncPlan.h"
#include "sync/SyncReport.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>

// How often one task is written again after the server had a newer version.
inline constexpr int kWriteAttempts = 4;

struct TSyncRunHooks {
    TCalDavLogger Logger;
    std::function<void(const TDeletionCheck&, std::function<void(bool)>)> Confirm;
    std::function<void(const TSyncReport&)> Done;
};

class TSyncRun : public std::enable_shared_from_this<TSyncRun> {
public:
    TSyncRun(TCalDavClient& AClient, ISyncLocal& ALocal, TSyncRunHooks AHooks);
    void Start();

private:
    template <class T>
    std::function<void(const T&)> Resume(void (TSyncRun::*AStep)(const T&));

    void Listed(const TChangeList& AList);
    void Fetched(const TFetchResult& AResult);
    void Guard();
    void Merge(bool AKeepLost);
    void Carry(const TTaskPlan& APlan, int AAttempt);
    void Send(const TWriteStep& AStep, int AAttempt);
    void Written(const TWriteStep& AStep, int AAttempt, const TWriteResult& AResult);
    void Refetch(const TWriteStep& AStep, int AAttempt);
    void Replan(const std::string& AUid, const TRemoteSide& ARemote, int AAttempt);
    void WriteEnded();
    void LearnedETags(const TFetchResult& AResult);
    void Finish();
    void Fail(const TCalDavError& AError);
    void Log(TCalDavLogLevel ALevel, const QString& AText) const;

    TCalDavClient& FClient;
    ISyncLocal& FLocal;
    TSyncRunHooks FHooks;
    TChangeList FList;
    std::map<QString, std::string> FUidByHref; // what the last sync saw on the server
    std::map<std::string, TRemoteSide> FRemote; // what changed there since
    int FPending = 0;                           // writes (and their refetches) under way
    std::map<QString, std::string> FUnknownETags; // written items whose ETag the server did not say
    TSyncReport FReport;
    bool FCreated = false; // items were made on the server
    bool FEnded = false;
};
