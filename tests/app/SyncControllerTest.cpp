// When the window's sync runs: against a real Radicale on 127.0.0.1, with
// the tasks' sync side in memory and the task list only telling of changes.
#include "app/SyncController.h"

#include "DavServer.h"
#include "SilentListener.h"
#include "SyncMachine.h"
#include "TempDir.h"

#include <gtest/gtest.h>


namespace {

using namespace std::chrono_literals;

TTaskFields Task(std::u16string ATitle)
{
    return {u"", std::move(ATitle), u"", 46010.25, 46010.75};
}

class TSyncControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
        EnsureCoreApplication();
        FServer = std::make_unique<TDavServer>(TDavServerKind::Radicale, FDir.path());
        FUrl = FServer->MakeCollection("tasks");
        FController.SetDelays(200ms, 1000ms);
    }

    TSyncSettings Settings(const std::string& AUrl) const { return {QString::fromStdString(AUrl), {}, 0}; }
    // The reports of the syncs that end within AWithin.
    std::vector<TSyncReport> SyncsWithin(std::chrono::milliseconds AWithin)
    {
        std::vector<TSyncReport> reports;
        const auto connection = QObject::connect(&FController, &TSyncController::Synced,
                                                 [&](const TSyncReport& AReport) { reports.push_back(AReport); });
        RunEventsFor(AWithin);
        QObject::disconnect(connection);
        return reports;
    }

    TempDir FDir;
    std::unique_ptr<TDavServer> FServer;
    std::string FUrl;
    TTaskListModel FModel;
    TMemorySyncLocal FLocal;
    TSyncController FController{FModel, FLocal};
};

// Sync starts with the configuration; a burst of changes here makes one
// more sync shortly after, and its own changes make none.
TEST_F(TSyncControllerTest, ABurstOfChangesIsOneSync)
{
    FLocal.Add(Task(u"Первая"));
    FController.Configure(Settings(FUrl), {});
    const std::vector<TSyncReport> atStart = SyncsWithin(3s);
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_EQ(atStart.front().Sent, 1);
    EXPECT_TRUE(FController.Status().startsWith(QStringLiteral("Синхронизировано в"))) << FController.Status().toStdString();

    for (int i = 0; i < 5; ++i) {
        FLocal.Add(Task(u"Ещё " + std::u16string(1, u'0' + i)));
        FModel.Add(Task(u"x"), TChangeSource::User);
    }
    FModel.Add(Task(u"y"), TChangeSource::Sync);
    const std::vector<TSyncReport> after = SyncsWithin(3s);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().Sent, 5);
    FModel.Add(Task(u"z"), TChangeSource::Sync);
    EXPECT_TRUE(SyncsWithin(1s).empty());
}

// A server that cannot be reached: the status says why and when the next
// try comes, and the pause grows with each failure; edits wait meanwhile.
TEST_F(TSyncControllerTest, FailuresAreRetriedWithGrowingPauses)
{
    FLocal.Add(Task(u"Ждёт"));
    QStringList statuses;
    QObject::connect(&FController, &TSyncController::StatusChanged, [&](const QString& AStatus) { statuses << AStatus; });
    FController.Configure(Settings("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/tasks/"), {});
    const std::vector<TSyncReport> reports = SyncsWithin(3500ms);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().Outcome, TSyncOutcome::Failed);
    EXPECT_TRUE(statuses.filter(QStringLiteral("следующая попытка через 1 с")).size() == 1) << statuses.join('\n').toStdString();
    EXPECT_TRUE(statuses.filter(QStringLiteral("следующая попытка через 2 с")).size() == 1) << statuses.join('\n').toStdString();
    EXPECT_EQ(FLocal.Shown().size(), 1u);

    FController.Configure(Settings(FUrl), {});
    const std::vector<TSyncReport> online = SyncsWithin(3s);
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online.front().Sent, 1);
}

// A server that takes the connection and never answers holds nothing up:
// the sync is under way while the event loop goes on, edits here keep being
// made, and a new configuration drops the stuck run.
TEST_F(TSyncControllerTest, ABlackHoledServerHoldsNothingUp)
{
    TSilentListener silent;
    FLocal.Add(Task(u"Ждёт"));
    FController.Configure(Settings("http://127.0.0.1:" + std::to_string(silent.Port()) + "/tasks/"), {});
    EXPECT_TRUE(FController.Running());
    EXPECT_EQ(FController.Status(), QStringLiteral("Синхронизация…"));
    FModel.Add(Task(u"во время"), TChangeSource::User);
    EXPECT_TRUE(SyncsWithin(1s).empty());
    EXPECT_TRUE(FController.Running());
    EXPECT_EQ(FModel.Count(), 1);

    FController.Configure(Settings(FUrl), {});
    const std::vector<TSyncReport> online = SyncsWithin(3s);
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online.front().Sent, 1);
}

// Conflict copies are told once per sync, with their number.
TEST_F(TSyncControllerTest, ConflictsAreToldOnce)
{
    const std::string uid = FLocal.Add(Task(u"Общая"));
    FController.Configure(Settings(FUrl), {});
    ASSERT_EQ(SyncsWithin(3s).size(), 1u);
    TSyncMachine other(FUrl);
    ASSERT_EQ(other.Sync().Outcome, TSyncOutcome::Completed);
    other.Local().Edit(uid, Task(u"Там"));
    ASSERT_EQ(other.Sync().Sent, 1);

    std::vector<int> told;
    FController.SetTellConflicts([&](int ACount) { told.push_back(ACount); });
    FLocal.Edit(uid, Task(u"Здесь"));
    FController.SyncNow();
    ASSERT_EQ(SyncsWithin(3s).size(), 1u);
    EXPECT_EQ(told, std::vector<int>{1});
}

} // namespace
