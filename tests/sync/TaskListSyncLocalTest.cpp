// The sync's local side over the real task list and identity registry: two
// task lists kept in step through a real Radicale, changes from the server
// as one step of the list's history, the sync state carried by the side file.
#include "sync/TaskListSyncLocal.h"

#include "DavServer.h"
#include "EventLoopWait.h"
#include "TempDir.h"

#include "ical/CalendarText.h"
#include "ical/IdentityFileText.h"
#include "sync/SyncEngine.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TTaskFields Task(std::u16string ATitle)
{
    return {u"Дом", std::move(ATitle), u"", 46010.25, 46010.75};
}

// A task list with its registry, synced with one collection.
struct TListMachine {
    explicit TListMachine(const std::string& AUrl, const std::vector<std::u16string>& ATitles = {},
                          std::string_view ASideFile = {})
    {
        EnsureCoreApplication();
        Model.Load([&](TAITaskList& AList) {
            for (const std::u16string& title : ATitles) {
                ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
                ApplyFields(*task, Task(title));
                AList.Add(task);
            }
        });
        Identities.Adopt(ReadIdentityFile(ASideFile));
        TCalDavClientOptions options;
        options.Url = QString::fromStdString(AUrl);
        Client = std::make_unique<TCalDavClient>(options);
        Engine = std::make_unique<TSyncEngine>(*Client, Local);
    }

    TSyncReport Sync()
    {
        const TSyncReport report = Await<TSyncReport>([&](auto ADone) { Engine->Run(ADone); });
        EXPECT_EQ(report.Outcome, TSyncOutcome::Completed) << DescribeSyncReport(report).toStdString();
        return report;
    }
    std::set<std::u16string> Titles() const
    {
        std::set<std::u16string> titles;
        for (int row = 0; row < Model.Count(); ++row) titles.insert(Model.At(row).Fields().Title);
        return titles;
    }
    std::set<std::string> Uids() const
    {
        std::set<std::string> uids;
        for (int row = 0; row < Model.Count(); ++row) uids.insert(Identities.UidOf(Model.KeyAt(row)));
        return uids;
    }
    int RowOf(const std::u16string& ATitle) const
    {
        for (int row = 0; row < Model.Count(); ++row)
            if (Model.At(row).Fields().Title == ATitle) return row;
        return -1;
    }

    TTaskListModel Model;
    TTaskIdentities Identities{Model};
    TTaskListSyncLocal Local{Model, Identities};
    std::unique_ptr<TCalDavClient> Client;
    std::unique_ptr<TSyncEngine> Engine;
};

class TTaskListSyncLocalTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
        FServer = std::make_unique<TDavServer>(TDavServerKind::Radicale, FDir.path());
        FUrl = FServer->MakeCollection("tasks");
    }

    TempDir FDir;
    std::unique_ptr<TDavServer> FServer;
    std::string FUrl;
};

// Tasks go both ways with their UIDs; a sync's changes are one step of the
// list's history; a delete here leaves a tombstone that the next sync
// carries to the server and then forgets.
TEST_F(TTaskListSyncLocalTest, TwoTaskListsStayInStep)
{
    TListMachine a(FUrl, {u"Хлеб", u"Молоко", u"Сыр"});
    EXPECT_EQ(a.Sync().Sent, 3);
    TListMachine b(FUrl);
    EXPECT_EQ(b.Sync().Received, 3);
    EXPECT_EQ(b.Titles(), a.Titles());
    EXPECT_EQ(b.Uids(), a.Uids());
    EXPECT_TRUE(b.Model.CanUndo());

    TTaskFields bread = b.Model.At(b.RowOf(u"Хлеб")).Fields();
    bread.Title = u"Хлеб белый";
    ASSERT_TRUE(b.Model.Edit(b.RowOf(u"Хлеб"), bread, TChangeSource::User));
    ASSERT_TRUE(b.Model.Delete(b.RowOf(u"Молоко"), TChangeSource::User));
    EXPECT_EQ(b.Identities.Tombstones().size(), 1u);
    EXPECT_EQ(b.Sync().Sent, 2);
    EXPECT_TRUE(b.Identities.Tombstones().empty());

    const TSyncReport received = a.Sync();
    EXPECT_EQ(received.Received, 2);
    EXPECT_EQ(a.Titles(), (std::set<std::u16string>{u"Хлеб белый", u"Сыр"}));
    EXPECT_TRUE(a.Identities.Tombstones().empty());
}

// The sync state survives in the side file: a list read again with it
// syncs an unchanged collection in at most two requests and writes nothing,
// and a task deleted before the restart still goes from the server.
TEST_F(TTaskListSyncLocalTest, TheSideFileKeepsTheSyncState)
{
    std::vector<std::u16string> titles;
    {
        TListMachine a(FUrl, {u"Хлеб", u"Молоко"});
        a.Sync();
        a.Sync(); // the run after making items lists every member once
        ASSERT_TRUE(a.Model.Delete(a.RowOf(u"Молоко"), TChangeSource::User));
        TListMachine again(FUrl, {u"Хлеб"}, a.Identities.Text());
        again.Client->ResetCounts();
        EXPECT_EQ(again.Identities.Tombstones().size(), 1u);
        const TSyncReport report = again.Sync();
        EXPECT_EQ(report.Sent, 1);
        EXPECT_EQ(report.Received, 0);
        TListMachine third(FUrl, {u"Хлеб"}, again.Identities.Text());
        third.Client->ResetCounts();
        const TSyncReport unchanged = third.Sync();
        EXPECT_EQ(unchanged.Sent + unchanged.Received, 0);
        EXPECT_LE(third.Client->Counts().Total(), 2);
    }
    TListMachine fresh(FUrl);
    fresh.Sync();
    EXPECT_EQ(fresh.Titles(), (std::set<std::u16string>{u"Хлеб"}));
}

// A task completed elsewhere leaves the list and stays in the registry as an
// unlisted VTODO with its place on the server; it is never sent back.
TEST_F(TTaskListSyncLocalTest, ATaskCompletedElsewhereIsKeptUnlisted)
{
    TListMachine a(FUrl, {u"Хлеб", u"Сыр"});
    a.Sync();
    const TTaskKey key = a.Model.KeyAt(a.RowOf(u"Хлеб"));
    const std::string uid = a.Identities.UidOf(key);
    std::string text = WriteCalendar({a.Identities.Find(key)->Todo});
    text.insert(text.find("END:VTODO"), "STATUS:COMPLETED\r\n");
    const std::string href = *a.Identities.Property(key, kSyncHrefProperty);
    ASSERT_EQ(FServer->Request(HttpRequest("PUT", href, text, {{"Content-Type", "text/calendar"}})).Status / 100, 2);

    EXPECT_EQ(a.Sync().Received, 1);
    EXPECT_EQ(a.Titles(), (std::set<std::u16string>{u"Сыр"}));
    ASSERT_EQ(a.Identities.Unlisted().size(), 1u);
    EXPECT_EQ(a.Identities.Unlisted().front().Uid, uid);
    EXPECT_TRUE(a.Identities.Tombstones().empty());
    const TSyncReport again = a.Sync();
    EXPECT_EQ(again.Sent + again.Received, 0);
    EXPECT_NE(FServer->Request(HttpRequest("GET", href)).Body.find("STATUS:COMPLETED"), std::string::npos);
}

// A conflict copy is a new row with a UID of its own, on both lists.
TEST_F(TTaskListSyncLocalTest, AConflictCopyIsARowOfItsOwn)
{
    TListMachine a(FUrl, {u"Хлеб"});
    a.Sync();
    TListMachine b(FUrl);
    b.Sync();
    ASSERT_TRUE(b.Model.Edit(0, Task(u"Хлеб (Б)"), TChangeSource::User));
    b.Sync();
    ASSERT_TRUE(a.Model.Edit(0, Task(u"Хлеб (А)"), TChangeSource::User));
    EXPECT_EQ(a.Sync().Conflicts, 1);
    b.Sync();
    const std::set<std::u16string> expected = {u"Хлеб (А)", u"Хлеб (Б) (конфликт)"};
    EXPECT_EQ(a.Titles(), expected);
    EXPECT_EQ(b.Titles(), expected);
    EXPECT_EQ(a.Uids(), b.Uids());
    EXPECT_EQ(a.Uids().size(), 2u);
}

} // namespace
