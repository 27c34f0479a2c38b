// Two machines (two engines, each with its own task list) and python3-caldav
// as a third client, kept in step through real servers on 127.0.0.1.
#include "sync/SyncEngine.h"

#include "DavPeer.h"
#include "DavServer.h"
#include "SyncMachine.h"
#include "TempDir.h"

#include "caldav/DavHref.h"
#include "ical/CalendarText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

// Readable values in a failure.
void PrintTo(const TTaskFields& ATask, std::ostream* AOut)
{
    *AOut << '{' << QString::fromStdU16String(ATask.Title).toStdString() << " | "
          << QString::fromStdU16String(ATask.Description).toStdString() << " | "
          << QString::fromStdU16String(ATask.Name).toStdString() << " | " << ATask.DateTimeStart << " | "
          << ATask.DateTimeEnd << '}';
}

namespace {

constexpr TDateTime kMonday = 46010.25; // 2025-12-15 06:00

// The name stays empty and the span is fixed at half a day (a day counts as 1), so tasks made here
// differ in their texts alone until a test edits them.
TTaskFields Task(std::u16string ATitle, std::u16string ADescription = {})
{
    return {u"", std::move(ATitle), std::move(ADescription), kMonday, kMonday + 0.5};
}

// Title and description of every task shown, in order of title.
std::vector<std::pair<std::u16string, std::u16string>> Texts(const TMemorySyncLocal& ALocal)
{
    std::vector<std::pair<std::u16string, std::u16string>> result;
    for (const TTaskFields& task : ALocal.Shown()) result.emplace_back(task.Title, task.Description);
    // The list's own order means nothing to a test; sorted pairs can be compared with a literal
    // list.
    std::sort(result.begin(), result.end());
    return result;
}

// Whole tasks, dates included, for comparing two machines. The dates are not in the sort key, so
// tasks alike in title, description and name have no fixed order among themselves.
std::vector<TTaskFields> SortedFields(const TMemorySyncLocal& ALocal)
{
    std::vector<TTaskFields> result = ALocal.Shown();
    std::sort(result.begin(), result.end(), [](const TTaskFields& A, const TTaskFields& B) {
        return std::tie(A.Title, A.Description, A.Name) < std::tie(B.Title, B.Description, B.Name);
    });
    return result;
}

std::string Utf8(const std::u16string& AText)
{
    return QString::fromStdU16String(AText).toStdString();
}

// A test of this fixture starts with a new server, an empty collection and two machines without
// tasks, so nothing carries over from one test to the next.
class TSyncTest : public testing::Test {
protected:
    void Start(TDavServerKind AKind)
    {
        // GTEST_SKIP only returns from Start; as SetUp is the caller, gtest then leaves out the
        // test body, which would otherwise use the pointers still null here.
        if (!DavServerInstalled(AKind) || !DavPeerInstalled())
            GTEST_SKIP() << DavServerName(AKind) << " or python3-caldav is not installed (scripts/setup.sh)";
        FServer = std::make_unique<TDavServer>(AKind, FDir.path());
        FUrl = FServer->MakeCollection("tasks");
        FPeer = std::make_unique<TDavPeer>(FUrl);
        FA = std::make_unique<TSyncMachine>(FUrl);
        FB = std::make_unique<TSyncMachine>(FUrl);
    }
    void SetUp() override { Start(TDavServerKind::Radicale); }

    // Syncs AMachine and expects the run to complete.
    static TSyncReport Synced(TSyncMachine& AMachine)
    {
        const TSyncReport report = AMachine.Sync();
        // An EXPECT, not an ASSERT: the function has to return the report, and the caller's counts
        // are still compared after a failed run.
        EXPECT_EQ(report.Outcome, TSyncOutcome::Completed) << DescribeSyncReport(report).toStdString();
        return report;
    }
    // The items the collection holds now, as a fresh client lists them.
    int ServerCount() const
    {
        // A client of its own leaves the request counts of the two machines untouched.
        TCalDavClient client({QString::fromStdString(FUrl), {}, {}, std::chrono::seconds(20), 4});
        const TChangeList list = Await<TChangeList>([&](auto ADone) { client.ListChanges({}, ADone); });
        EXPECT_FALSE(list.Error);
        // Counts items, not shown tasks: one completed elsewhere is hidden on the machines but
        // still counted here.
        return static_cast<int>(list.Changed.size());
    }
    // The collection's URL without the server part: an href for Raw, and the tail of a dead
    // address that differs from the real one just in its port.
    std::string Path() const { return FUrl.substr(FServer->BaseUrl().size()); }
    // A change on the server behind every client's back.
    THttpAnswer Raw(const std::string& AMethod, const std::string& AHref, const std::string& ABody = {}) const
    {
        // No version condition is added here, and neither machine learns of the request until its
        // next sync.
        std::vector<std::pair<std::string, std::string>> headers;
        if (!ABody.empty()) headers.emplace_back("Content-Type", "text/calendar; charset=utf-8");
        return FServer->Request(HttpRequest(AMethod, AHref, ABody, headers));
    }

    // Members are destroyed from the last to the first: machines and peer go before the server,
    // and the server before the folder it was started with.
    TempDir FDir;
    std::unique_ptr<TDavServer> FServer;
    std::string FUrl;
    std::unique_ptr<TDavPeer> FPeer;
    std::unique_ptr<TSyncMachine> FA;
    std::unique_ptr<TSyncMachine> FB;
};

class TSyncServerTest : public TSyncTest, public testing::WithParamInterface<TDavServerKind> {
protected:
    // Replaces the base SetUp rather than adding to it, so one server is started, of the kind the
    // parameter names.
    void SetUp() override { Start(GetParam()); }
};

// The server's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Servers, TSyncServerTest, testing::Values(TDavServerKind::Radicale, TDavServerKind::Xandikos),
                         [](const auto& AInfo) { return std::string(DavServerName(AInfo.param)); });

// The main path: a first sync both ways (nothing wiped on either side),
// edits and deletes on each machine and by the third client, and an
// unchanged collection that costs one or two requests.
TEST_P(TSyncServerTest, TwoMachinesAndAThirdClientStayInStep)
{
    const std::string bread = FA->Local().Add(Task(u"Купить хлеб"));
    const std::string call = FA->Local().Add(Task(u"Позвонить маме", u"вечером"));
    // This item is on the server before either machine has synced, so the first run of A has to
    // receive as well as send.
    ASSERT_TRUE(FPeer->Put("peer-1", "От третьего").Succeeded());
    const std::string own = FB->Local().Add(Task(u"Своя задача Б"));

    // A finds only the peer's item: two sent, one received. B then finds those three and sends its
    // own. A needs a second run to get B's task, which makes four on both.
    const TSyncReport first = Synced(*FA);
    EXPECT_EQ(first.Sent, 2);
    EXPECT_EQ(first.Received, 1);
    const TSyncReport second = Synced(*FB);
    EXPECT_EQ(second.Sent, 1);
    EXPECT_EQ(second.Received, 3);
    Synced(*FA);
    EXPECT_EQ(Texts(FA->Local()).size(), 4u);
    EXPECT_EQ(SortedFields(FA->Local()), SortedFields(FB->Local()));
    EXPECT_EQ(FPeer->Summary(bread).Output, "Купить хлеб\n");

    // The edit changes two fields, the end by a whole day, so dates have to travel too.
    TTaskFields edited = *FB->Local().Fields(bread);
    edited.Description = u"два батона";
    edited.DateTimeEnd += 1;
    ASSERT_TRUE(FB->Local().Edit(bread, edited));
    ASSERT_TRUE(FA->Local().Delete(call));
    ASSERT_TRUE(FPeer->Edit("peer-1", "От третьего, правка").Succeeded());
    ASSERT_TRUE(FPeer->Delete(own).Succeeded());
    // B sends its edit and takes the peer's edit and deletion; A takes these and sends its own
    // deletion; B runs again to learn of that one. Of the four tasks, two are left.
    Synced(*FB);
    Synced(*FA);
    Synced(*FB);

    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"Купить хлеб", u"два батона"},
                                                                             {u"От третьего, правка", u""}};
    EXPECT_EQ(Texts(FA->Local()), expected);
    EXPECT_EQ(SortedFields(FA->Local()), SortedFields(FB->Local()));
    // A's deletion has reached the server, so no record of it may be left waiting.
    EXPECT_TRUE(FA->Local().TombstoneStates().empty());
    EXPECT_EQ(ServerCount(), 2);

    // Counting starts anew here, so the limit of two covers just the run in which nothing changed.
    FA->Client().ResetCounts();
    const TSyncReport unchanged = Synced(*FA);
    EXPECT_LE(FA->Client().Counts().Total(), 2);
    EXPECT_EQ(unchanged.Sent + unchanged.Received, 0);
}

// The same task changed on both machines before either synced again: what
// each side does to it, and what both show once they are in step.
struct TTwoSidedCase {
    const char* Name;
    // Called on A after B has already synced its own change, so A's next run meets both changes at
    // once.
    std::function<void(TMemorySyncLocal&, const std::string&)> OnA;
    std::function<void(TMemorySyncLocal&, const std::string&)> OnB;
    // Without the second task that the test adds by itself, and in any order, since the test sorts
    // the list.
    std::vector<std::pair<std::u16string, std::u16string>> Expected;
    int Conflicts; // on A, which syncs second
};

// Starts from the task's present fields and replaces one, so a merge sees a change in the title
// alone. A failed ASSERT inside ends the lambda, not the test that called it.
auto Retitle(std::u16string ATitle)
{
    return [ATitle](TMemorySyncLocal& ALocal, const std::string& AUid) {
        TTaskFields fields = *ALocal.Fields(AUid);
        fields.Title = ATitle;
        ASSERT_TRUE(ALocal.Edit(AUid, fields));
    };
}

// The counterpart of Retitle for another field: using one on each machine gives changes that can
// be merged without a conflict.
auto Describe(std::u16string ADescription)
{
    return [ADescription](TMemorySyncLocal& ALocal, const std::string& AUid) {
        TTaskFields fields = *ALocal.Fields(AUid);
        fields.Description = ADescription;
        ASSERT_TRUE(ALocal.Edit(AUid, fields));
    };
}

// Has the same parameters as the callables above, so the table can name it directly.
void Remove(TMemorySyncLocal& ALocal, const std::string& AUid)
{
    ASSERT_TRUE(ALocal.Delete(AUid));
}

// B's change is on the server first. In SameField A's title stays on the task and B's moves to a
// copy with the conflict suffix, so two tasks come from one and one conflict is counted. Equal
// values and different fields merge with no copy. An edit wins over a deletion, whichever side
// made it.
const TTwoSidedCase kTwoSidedCases[] = {
    {"SameField", Retitle(u"Хлеб (А)"), Retitle(u"Хлеб (Б)"), {{u"Хлеб (А)", u""}, {u"Хлеб (Б) (конфликт)", u""}}, 1},
    {"SameValue", Retitle(u"Хлеб"), Retitle(u"Хлеб"), {{u"Хлеб", u""}}, 0},
    {"DifferentFields", Retitle(u"Батон"), Describe(u"с изюмом"), {{u"Батон", u"с изюмом"}}, 0},
    {"DeleteHereEditThere", Remove, Retitle(u"Хлеб!"), {{u"Хлеб!", u""}}, 0},
    {"EditHereDeleteThere", Retitle(u"Хлеб!"), Remove, {{u"Хлеб!", u""}}, 0},
    {"DeleteOnBoth", Remove, Remove, {}, 0},
};

class TTwoSidedTest : public TSyncTest, public testing::WithParamInterface<TTwoSidedCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, TTwoSidedTest, testing::ValuesIn(kTwoSidedCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_P(TTwoSidedTest, BothSidesEndAlikeAndNoEditIsLost)
{
    const std::string uid = FA->Local().Add(Task(u"Купить хлеб"));
    // An untouched task keeps the collection from becoming empty: a deletion takes one item of
    // two. It also shows that its neighbour's merge leaves it alone.
    FA->Local().Add(Task(u"Другая задача"));
    Synced(*FA);
    Synced(*FB);

    // The order decides the result: B must sync before A changes anything, or the conflict would
    // be counted on B and the copy would hold the other title.
    GetParam().OnB(FB->Local(), uid);
    Synced(*FB);
    GetParam().OnA(FA->Local(), uid);
    EXPECT_EQ(Synced(*FA).Conflicts, GetParam().Conflicts);
    // B fetches what A made of the two changes; the last run of A shows that the outcome is stable
    // and no further copies appear.
    Synced(*FB);
    Synced(*FA);

    auto expected = GetParam().Expected;
    expected.emplace_back(u"Другая задача", u"");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Texts(FA->Local()), expected);
    EXPECT_EQ(Texts(FB->Local()), expected);
    EXPECT_EQ(ServerCount(), static_cast<int>(expected.size()));
}

// Items lost on the server: the guard asks before deleting tasks here, and
// deletes nothing when nobody can answer.
struct TLossCase {
    const char* Name;
    int Lost; // of twelve
    // Without a value no confirmation callback is set at all, which is not the same as answering
    // no.
    std::optional<bool> Answer;
    TSyncOutcome Outcome;
    // Tasks shown on A after the run; the next field counts the items the server then holds.
    int LeftHere;
    int LeftOnServer;
};

// The guard acts above half: 7 of 12 lost needs an answer, 6 of 12 does not. A refused run changes
// neither side, so 7 lost leaves 12 here and 5 there. The answer no sends the lost tasks back,
// giving 12 and 12; yes deletes them here, giving 5 and 5.
const TLossCase kLossCases[] = {
    {"EmptiedNobodyAsked", 12, std::nullopt, TSyncOutcome::Refused, 12, 0},
    {"MostLostNobodyAsked", 7, std::nullopt, TSyncOutcome::Refused, 12, 5},
    {"MostLostKept", 7, false, TSyncOutcome::Completed, 12, 12},
    {"MostLostDeleted", 7, true, TSyncOutcome::Completed, 5, 5},
    {"EmptiedDeleted", 12, true, TSyncOutcome::Completed, 0, 0},
    {"HalfLost", 6, std::nullopt, TSyncOutcome::Completed, 6, 6},
};

class TLossTest : public TSyncTest, public testing::WithParamInterface<TLossCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, TLossTest, testing::ValuesIn(kLossCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_P(TLossTest, ServerLossesNeedConfirmation)
{
    std::vector<std::string> uids;
    // Stepping the last character gives twelve different titles.
    for (int i = 0; i < 12; ++i) uids.push_back(FA->Local().Add(Task(u"Задача " + std::u16string(1, u'A' + i))));
    // This run gives the tasks the sync state whose href the deletions below need.
    Synced(*FA);
    for (int i = 0; i < GetParam().Lost; ++i)
        ASSERT_EQ(Raw("DELETE", FA->Local().Task(uids[i])->State->Href.toStdString()).Status / 100, 2);

    FA->AnswerDeletions(GetParam().Answer);
    // Sync rather than Synced, because a refused run is the expected result in some cases.
    const TSyncReport report = FA->Sync();
    EXPECT_EQ(report.Outcome, GetParam().Outcome) << DescribeSyncReport(report).toStdString();
    EXPECT_EQ(static_cast<int>(FA->Local().Shown().size()), GetParam().LeftHere);
    EXPECT_EQ(ServerCount(), GetParam().LeftOnServer);
    if (report.Outcome == TSyncOutcome::Refused) {
        // The report must give the number of lost items and say in words that confirmation was
        // missing.
        EXPECT_EQ(report.Deletions.Lost, GetParam().Lost);
        EXPECT_TRUE(DescribeSyncReport(report).contains(QStringLiteral("без подтверждения")));
    }
}

// Another client writes between our fetch and our write: the write meets
// 412, the newer version is fetched and merged, and the retry keeps both edits.
TEST_F(TSyncTest, AWriteBetweenFetchAndPutIsMergedAgain)
{
    const std::string uid = FA->Local().Add(Task(u"Купить хлеб", u"белый"));
    Synced(*FA);
    Synced(*FB);
    // B's new title gives A something to apply, and applying is the moment at which the peer steps
    // in below.
    Retitle(u"Купить батон")(FB->Local(), uid);
    Synced(*FB);
    Describe(u"чёрный")(FA->Local(), uid);
    // The peer writes once. The retry applies a newer version too, and another edit at that point
    // would make the second write fail as well.
    bool interfered = false;
    FA->Local().OnApply = [&] {
        if (!interfered) interfered = FPeer->Edit(uid, "Купить два батона").Succeeded();
    };
    FA->Client().ResetCounts();
    const TSyncReport report = Synced(*FA);
    // Without the peer's edit the counts below would prove nothing about the retry.
    ASSERT_TRUE(interfered);
    // One PUT is turned down and one succeeds. A changed just the description and the others just
    // the title, so the second merge has no conflict.
    EXPECT_EQ(FA->Client().Counts().Of(TDavRequestKind::Put), 2);
    EXPECT_EQ(report.Conflicts, 0);
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"Купить два батона", u"чёрный"}};
    EXPECT_EQ(Texts(FA->Local()), expected);
    Synced(*FB);
    EXPECT_EQ(Texts(FB->Local()), expected);
    EXPECT_EQ(FPeer->Summary(uid).Output, "Купить два батона\n");
}

// Edits made while the server cannot be reached stay, and go out later,
// merged with what the other machine did meanwhile.
TEST_F(TSyncTest, OfflineEditsWaitAndGoOutLater)
{
    const std::string kept = FA->Local().Add(Task(u"Купить хлеб"));
    const std::string gone = FA->Local().Add(Task(u"Вынести мусор"));
    Synced(*FA);
    Synced(*FB);

    // Nothing listens on the free port, so the connection fails at once instead of running into a
    // timeout. The tasks and their sync states stay in the machine; its client and engine are new.
    FA->Connect("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + Path());
    Describe(u"офлайн")(FA->Local(), kept);
    ASSERT_TRUE(FA->Local().Delete(gone));
    FA->Local().Add(Task(u"Новая офлайн"));
    const TSyncReport offline = FA->Sync();
    EXPECT_EQ(offline.Outcome, TSyncOutcome::Failed);
    EXPECT_EQ(offline.Error.Kind, TCalDavErrorKind::Connection);
    // Two tasks, less the deleted one, plus the new one: the failed run has undone none of this.
    EXPECT_EQ(FA->Local().Shown().size(), 2u);

    Retitle(u"Купить батон")(FB->Local(), kept);
    Synced(*FB);
    // The run that follows has three things to send: a description to merge with B's new title, a
    // deletion and a new task.
    FA->Connect(FUrl);
    Synced(*FA);
    Synced(*FB);
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"Купить батон", u"офлайн"},
                                                                             {u"Новая офлайн", u""}};
    EXPECT_EQ(Texts(FA->Local()), expected);
    EXPECT_EQ(Texts(FB->Local()), expected);
}

// What the task list does not show (alarm, recurrence, another program's
// property, an emoji the code page lacks) goes back to the server as it came
// when another field is edited here.
TEST_F(TSyncTest, AlarmRecurrenceAndEmojiRoundTrip)
{
    const std::string href = Path() + "rich.ics";
    // Written by hand and sent past the clients, so it holds parts that the task fields have no
    // place for. The alarm has a DESCRIPTION of its own, which must not be mixed up with the
    // task's.
    const std::string ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTODO\r\nUID:rich\r\n"
        "DTSTAMP:20260101T000000Z\r\nSUMMARY:Позвонить 📞\r\nDTSTART:20260105T090000\r\nDUE:20260105T100000\r\n"
        "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nX-OTHER-APP:keep me\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
        "DESCRIPTION:Напоминание\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(Raw("PUT", href, ics).Status / 100, 2);
    Synced(*FA);
    ASSERT_EQ(FA->Local().Shown().size(), 1u);
    // The item's UID is also the key of the task in the local list.
    Describe(u"по понедельникам")(FA->Local(), "rich");
    EXPECT_EQ(Synced(*FA).Sent, 1);

    // Read as raw text, so that a part lost in writing cannot be hidden by the client's own
    // parser. The search is for unbroken lines, so the values must stay short enough not to be
    // folded (iCalendar folds at 75 octets).
    const std::string after = Raw("GET", href).Body;
    for (const char* kept : {"SUMMARY:Позвонить 📞", "RRULE:FREQ=WEEKLY;BYDAY=MO", "X-OTHER-APP:keep me",
                             "BEGIN:VALARM", "TRIGGER:-PT15M", "DESCRIPTION:по понедельникам"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " missing in\n" << after;
    EXPECT_EQ(FPeer->Summary("rich").Output, "Позвонить 📞\n");
    Synced(*FB);
    EXPECT_EQ(SortedFields(FA->Local()), SortedFields(FB->Local()));
}

// A task completed by another client leaves the list here and is kept as it
// is, never sent back as new; one edited here meanwhile stays, as a task of
// its own.
TEST_F(TSyncTest, TaskCompletedElsewhereLeavesTheList)
{
    const std::string done = FA->Local().Add(Task(u"Сделано"));
    const std::string edited = FA->Local().Add(Task(u"Сделано, но правлено"));
    Synced(*FA);
    Synced(*FB);
    // Both items are completed on the server from the text last synced, with the status put in
    // just before the end of the task. Everything else stays equal, so the status is the one
    // change A has to deal with.
    for (const std::string& uid : {done, edited}) {
        const TSyncState state = *FA->Local().Task(uid)->State;
        std::string text = WriteCalendar({state.Base});
        text.insert(text.find("END:VTODO"), "STATUS:COMPLETED\r\n");
        ASSERT_EQ(Raw("PUT", state.Href.toStdString(), text).Status / 100, 2);
    }
    // This edit is not synced yet when the completed version arrives, which is the only difference
    // between the two tasks.
    Describe(u"правка")(FA->Local(), edited);

    const TSyncReport report = Synced(*FA);
    EXPECT_EQ(report.Received, 2);
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"Сделано, но правлено", u"правка"}};
    EXPECT_EQ(Texts(FA->Local()), expected);
    // The completed task is still known under its UID but has no fields, which keeps it out of the
    // shown list while its item remains tracked.
    ASSERT_NE(FA->Local().Task(done), nullptr);
    EXPECT_FALSE(FA->Local().Task(done)->Fields);
    Synced(*FB);
    Synced(*FA);
    EXPECT_EQ(Texts(FB->Local()), expected);
    // The two completed items and the new one made from the edited task.
    EXPECT_EQ(ServerCount(), 3);
}

// Every step is logged, and no line holds the password or a task's text.
TEST(SyncLogTest, LinesHoldNeitherThePasswordNorTaskTexts)
{
    // No fixture here, as the server needs an account with a password; the peer is not used, so
    // its absence does not skip the test.
    if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
    TempDir dir;
    const TDavAccount account{"anna", "пароль-в-логе-нельзя"};
    TDavServer server(TDavServerKind::Radicale, dir.path(), {account});
    const std::string url = server.MakeCollection("tasks");
    TSyncMachine a(url, account.User, account.Password);
    TSyncMachine b(url, account.User, account.Password);
    QStringList lines;
    // Only A is logged. Its two runs cover sending a new task and meeting a conflict.
    a.Engine().SetLogger([&](TCalDavLogLevel, const QString& AText) { lines << AText; });
    const std::string uid = a.Local().Add(Task(u"Тайный заголовок", u"тайное описание"));
    ASSERT_EQ(a.Sync().Outcome, TSyncOutcome::Completed);
    ASSERT_EQ(b.Sync().Received, 1);
    // Task gives the same dates and the same description again, so the title is the one field that
    // differs. A changes it too further down, which makes exactly one conflict.
    b.Local().Edit(uid, Task(u"Другой тайный", u"тайное описание"));
    ASSERT_EQ(b.Sync().Sent, 1);
    a.Local().Edit(uid, Task(u"Свой тайный", u"тайное описание"));
    EXPECT_EQ(a.Sync().Conflicts, 1);

    // These two checks show that the log was written at all; an empty one would pass the search
    // for secrets.
    EXPECT_GE(lines.filter(QStringLiteral("Синхронизация")).size(), 4) << lines.join('\n').toStdString();
    EXPECT_GE(lines.filter(QStringLiteral("CalDAV: PUT")).size(), 2) << lines.join('\n').toStdString();
    // The filter minds upper and lower case, so both spellings of the word found in the titles and
    // descriptions are searched for.
    for (const QString& secret : {QString::fromStdString(account.Password), QStringLiteral("тайн"), QStringLiteral("Тайн")})
        EXPECT_TRUE(lines.filter(secret).isEmpty()) << secret.toStdString() << " in\n" << lines.join('\n').toStdString();
}

// Three clients edit, delete and go offline at random; after the final
// syncs every edit nobody replaced is on every side (in its task or in a
// conflict copy) and all sides show the same tasks.
TEST_F(TSyncTest, RandomizedEditsOfThreeClientsLoseNothing)
{
    // The C++ standard fixes the numbers mt19937 gives for a seed, and pick uses a plain remainder
    // instead of a library distribution, whose results may differ between libraries.
    const unsigned seed = 20261218;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    std::vector<std::unique_ptr<TSyncMachine>> machines;
    // FA and FB are null from here on; the machines are reached through the vector, which ends
    // before the fixture's server does.
    machines.push_back(std::move(FA));
    machines.push_back(std::move(FB));
    machines.push_back(std::make_unique<TSyncMachine>(FUrl));
    const std::string deadUrl = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + Path();
    std::vector<bool> online(machines.size(), true);
    std::set<std::u16string> live;       // every text written and not replaced by a user who saw it
    int counter = 0;
    int conflicts = 0;
    // Gives 0 to ACount - 1. ACount must not be 0, which is why an empty list leads to adding a
    // task below.
    auto pick = [&](int ACount) { return static_cast<int>(random() % static_cast<unsigned>(ACount)); };
    // The counter is shared by the machines, so a text such as m1-17 occurs once in the whole run
    // and can later be looked up exactly.
    auto token = [&](std::size_t AMachine) {
        return QString::fromStdString("m" + std::to_string(AMachine) + "-" + std::to_string(++counter)).toStdU16String();
    };
    auto forget = [&](const std::u16string& AText) {
        // A title may carry the conflict suffix; the token is what came before it.
        std::u16string text = AText;
        while (text.ends_with(kConflictSuffix)) text.resize(text.size() - kConflictSuffix.size());
        // Erasing a text that was already forgotten does nothing, so two machines may replace the
        // same one.
        live.erase(text);
    };

    for (int round = 0; round < 400; ++round) {
        const std::size_t who = static_cast<std::size_t>(pick(3));
        TSyncMachine& machine = *machines[who];
        TMemorySyncLocal& local = machine.Local();
        // A copy of the tasks that are shown: the references taken from it below stay valid while
        // the list itself is edited or loses the task.
        const std::vector<TMemorySyncLocal::TTask> tasks = [&] {
            std::vector<TMemorySyncLocal::TTask> listed;
            for (const TLocalEntry& entry : local.Entries())
                if (entry.Fields) listed.push_back({entry.Uid, entry.Fields, entry.State});
            return listed;
        }();
        // Of ten equal chances two add a task, three edit, one deletes, one switches the network
        // and three sync.
        const int action = pick(10);
        if (action < 2 || tasks.empty()) {
            const std::u16string title = token(who);
            local.Add(Task(title, token(who)));
            live.insert(title);
            // The description was made inside the call above, so it is read back through the
            // title, which is unique.
            live.insert(local.Fields(local.UidOfTitle(title))->Description);
        } else if (action < 5) {
            const auto& task = tasks[static_cast<std::size_t>(pick(static_cast<int>(tasks.size())))];
            TTaskFields fields = *task.Fields;
            const std::u16string text = token(who);
            // One text is replaced, and its old value no longer has to survive because this user
            // saw it. A text another machine wrote meanwhile stays in the set.
            if (pick(2) == 0) {
                forget(fields.Title);
                fields.Title = text;
            } else {
                forget(fields.Description);
                fields.Description = text;
            }
            // Moves the end by 0, 1 or 2 days, so dates get merged too. They are not tracked as
            // texts; the comparison of the machines at the end covers them.
            fields.DateTimeEnd += pick(3);
            live.insert(text);
            local.Edit(task.Uid, fields);
        } else if (action < 6) {
            const auto& task = tasks[static_cast<std::size_t>(pick(static_cast<int>(tasks.size())))];
            // Just the texts this machine saw are given up. An edit of the same task made
            // elsewhere must still win over the deletion.
            forget(task.Fields->Title);
            forget(task.Fields->Description);
            local.Delete(task.Uid);
        } else if (action < 7) {
            online[who] = !online[who];
            machine.Connect(online[who] ? FUrl : deadUrl);
        } else {
            const TSyncReport report = machine.Sync();
            conflicts += report.Conflicts;
            // An online run may not end as refused either, so the loss guard must not step in
            // here.
            EXPECT_EQ(report.Outcome, online[who] ? TSyncOutcome::Completed : TSyncOutcome::Failed)
                << "round " << round << ": " << DescribeSyncReport(report).toStdString();
        }
    }

    // Edits made offline are still waiting, so the machines are first all connected to the real
    // server.
    for (std::size_t i = 0; i < machines.size(); ++i) machines[i]->Connect(FUrl);
    // In the first pass each machine sends what it has, but the first one cannot see what the
    // later ones send; the second pass brings that to it.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& machine : machines) Synced(*machine);

    const std::vector<TTaskFields> first = SortedFields(machines[0]->Local());
    for (auto& machine : machines) EXPECT_EQ(SortedFields(machine->Local()), first);
    // One item for each task: nothing deleted is left behind and no copy is missing.
    EXPECT_EQ(ServerCount(), static_cast<int>(first.size()));
    // Titles lose their conflict suffix before they go in, so a text that survived only in a
    // conflict copy counts as kept.
    std::set<std::u16string> shown;
    for (const TTaskFields& task : first) {
        shown.insert(task.Description);
        std::u16string title = task.Title;
        while (title.ends_with(kConflictSuffix)) title.resize(title.size() - kConflictSuffix.size());
        shown.insert(title);
    }
    // Each missing text is reported by name, and its token tells which machine wrote it.
    for (const std::u16string& text : live) EXPECT_TRUE(shown.contains(text)) << Utf8(text) << " was lost";
    std::printf("%zu tasks, %zu live texts, %d conflict copies\n", first.size(), live.size(), conflicts);
    // Another seed or other chances above may give a run without conflicts, which would leave the
    // copies untested. Those met in the two closing passes are not counted.
    EXPECT_GT(conflicts, 0) << "the run should meet conflicts to be worth its time";
}

} // namespace
