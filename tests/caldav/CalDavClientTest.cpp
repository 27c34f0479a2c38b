// The client against real servers on 127.0.0.1 (Radicale and Xandikos), with
// python3-caldav as a third client that changes the collection between our
// steps.
#include "caldav/CalDavClient.h"

#include "EventLoopWait.h"
#include "DavPeer.h"
#include "DavServer.h"
#include "SilentListener.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <map>

namespace {

using namespace std::chrono_literals;

// CRLF line ends are what iCalendar prescribes. The two-argument arg() fills both places in one
// pass, so a UID that itself holds "%2" is not expanded again. Nothing is escaped: callers pass
// text that needs no iCalendar escaping.
QByteArray Todo(const QString& AUid, const QString& ASummary)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//ZM//Tests//EN\r\nBEGIN:VTODO\r\nUID:%1\r\n"
                          "DTSTAMP:20260101T000000Z\r\nSUMMARY:%2\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
        .arg(AUid, ASummary)
        .toUtf8();
}

// The client's side of one collection, with the steps the tests take.
class TClientSide {
public:
    // The comma operator makes EnsureCoreApplication() run before FClient is constructed. A call
    // in the constructor's body would come too late, because members are initialised before it.
    explicit TClientSide(TCalDavClientOptions AOptions) : FClient((EnsureCoreApplication(), std::move(AOptions))) {}

    TCalDavClient& Client() { return FClient; }

    // Starts the asynchronous call with ADone as its callback and returns the value Await hands
    // back, so that a test reads as a plain sequence of steps. The steps below work the same way.
    TConnectionCheck Check()
    {
        return Await<TConnectionCheck>([&](auto ADone) { FClient.CheckConnection(ADone); });
    }
    // With the default, empty mark there is nothing to compare with, and the tests expect every
    // member back.
    TChangeList List(const TSyncMark& AKnown = {})
    {
        return Await<TChangeList>([&](auto ADone) { FClient.ListChanges(AKnown, ADone); });
    }
    TFetchResult Fetch(const QStringList& AHrefs)
    {
        return Await<TFetchResult>([&](auto ADone) { FClient.Fetch(AHrefs, ADone); });
    }
    // The UID goes in twice, as the argument the file name is made from and inside the calendar
    // text, so the two agree.
    TWriteResult PutNew(const QString& AUid, const QString& ASummary)
    {
        return Await<TWriteResult>([&](auto ADone) { FClient.PutNew(AUid, Todo(AUid, ASummary), ADone); });
    }
    // The text replaces the whole item at AHref, so AUid has to be the UID already stored there.
    // AETag is the version the caller believes is current.
    TWriteResult PutUpdate(const QString& AHref, const QString& AETag, const QString& AUid, const QString& ASummary)
    {
        return Await<TWriteResult>(
            [&](auto ADone) { FClient.PutUpdate(AHref, AETag, Todo(AUid, ASummary), ADone); });
    }
    TWriteResult Remove(const QString& AHref, const QString& AETag)
    {
        return Await<TWriteResult>([&](auto ADone) { FClient.Remove(AHref, AETag, ADone); });
    }
    // ACount new items "item-<n>", sent together; the number written.
    int PutMany(int ACount)
    {
        return Await<int>([&](std::function<void(const int&)> ADone) {
            // The callbacks may run after this lambda has returned, so the counters live on the
            // heap and each callback copies the pointers. The copies made by [=] are const, but
            // the integers behind them can still be counted up.
            auto done = std::make_shared<int>(0);
            auto written = std::make_shared<int>(0);
            for (int i = 0; i < ACount; ++i) {
                const QString uid = QStringLiteral("item-%1").arg(i);
                FClient.PutNew(uid, Todo(uid, QStringLiteral("Задача %1").arg(i)), [=](const TWriteResult& AResult) {
                    if (AResult.Outcome == TWriteOutcome::Done) ++*written;
                    // Failed writes count as done too, so the wait ends whatever the outcomes:
                    // with ACount 3 and one refusal, done reaches 3 and the result is 2. ACount
                    // must be at least 1, since with 0 the loop sends nothing and ADone is not
                    // called.
                    if (++*done == ACount) ADone(*written);
                });
            }
        });
    }

private:
    TCalDavClient FClient;
};

// A repeated href keeps the last ETag seen, so the size of the map is the number of distinct
// hrefs.
std::map<QString, QString> EtagsByHref(const std::vector<TDavItemRef>& AItems)
{
    std::map<QString, QString> result;
    for (const TDavItemRef& item : AItems) result[item.Href] = item.ETag;
    return result;
}

// The slash in front makes the whole file name match: "ited.ics" does not find "/edited.ics".
// Looks through Changed and not Removed, and gives an empty string when nothing matches, so a
// deleted item has to be looked up in an earlier listing.
QString HrefOf(const TChangeList& AList, const QString& AFileName)
{
    for (const TDavItemRef& item : AList.Changed)
        if (item.Href.endsWith(u'/' + AFileName)) return item.Href;
    return {};
}

// One server of each kind, without authentication, with a task collection.
class TServerTest : public testing::TestWithParam<TDavServerKind> {
protected:
    // GTEST_SKIP returns from here and keeps the test body from running, so the bodies can use
    // FServer and FPeer without checking for null. The order below matters: the collection needs a
    // running server, and the peer needs the collection's address.
    void SetUp() override
    {
        if (!DavServerInstalled(GetParam()) || !DavPeerInstalled())
            GTEST_SKIP() << DavServerName(GetParam()) << " or python3-caldav is not installed (scripts/setup.sh)";
        FServer = std::make_unique<TDavServer>(GetParam(), FDir.path());
        FUrl = FServer->MakeCollection("tasks");
        FPeer = std::make_unique<TDavPeer>(FUrl);
    }

    // The braces fill the fields by position: the address, then user and password, left empty for
    // a server without authentication, then the timeout.
    TCalDavClientOptions Options() const { return {QString::fromStdString(FUrl), {}, {}, 30s, 4}; }

    // Declared first and so destroyed last: the peer and the server are gone before the directory
    // the server was given.
    TempDir FDir;
    std::unique_ptr<TDavServer> FServer;
    std::string FUrl;
    std::unique_ptr<TDavPeer> FPeer;
};

// Runs each test once per server. The generated name becomes part of the test's name, so it must
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, TServerTest, testing::Values(TDavServerKind::Radicale, TDavServerKind::Xandikos),
                         [](const auto& AInfo) { return std::string(DavServerName(AInfo.param)); });

TEST_P(TServerTest, FindsTheTaskCollection)
{
    TClientSide side(Options());
    const TConnectionCheck check = side.Check();
    EXPECT_TRUE(check.Ok()) << check.Text.toStdString();
    EXPECT_EQ(check.DisplayName, QStringLiteral("tasks"));
    // The check hands out a mark with a sync token as well.
    EXPECT_FALSE(check.Mark.SyncToken.isEmpty());
    EXPECT_TRUE(check.Text.contains(QStringLiteral("найден"))) << check.Text.toStdString();
}

// The first listing holds every member; with its mark, an unchanged
// collection costs one request, and the third client's add, edit and delete
// come back as changes by sync-collection.
TEST_P(TServerTest, ListsChangesSinceTheMark)
{
    // The peer takes a name without its extension; "kept" is listed by the server as "kept.ics".
    ASSERT_TRUE(FPeer->Put("kept", "Kept").Succeeded());
    ASSERT_TRUE(FPeer->Put("edited", "Before").Succeeded());
    ASSERT_TRUE(FPeer->Put("deleted", "Deleted").Succeeded());
    TClientSide side(Options());

    const TChangeList first = side.List();
    ASSERT_FALSE(first.Error) << first.Error.Detail.toStdString();
    EXPECT_TRUE(first.Full);
    ASSERT_EQ(first.Changed.size(), 3u);
    for (const TDavItemRef& item : first.Changed) EXPECT_FALSE(item.ETag.isEmpty()) << item.Href.toStdString();

    // Forgets the requests of the first listing, so that the total below belongs to the next call
    // alone.
    side.Client().ResetCounts();
    const TChangeList unchanged = side.List(first.Mark);
    EXPECT_TRUE(unchanged.Unchanged);
    EXPECT_EQ(side.Client().Counts().Total(), 1);

    ASSERT_TRUE(FPeer->Edit("edited", "After").Succeeded());
    ASSERT_TRUE(FPeer->Delete("deleted").Succeeded());
    ASSERT_TRUE(FPeer->Put("added", "Added").Succeeded());
    side.Client().ResetCounts();
    const TChangeList changes = side.List(first.Mark);
    ASSERT_FALSE(changes.Error) << changes.Error.Detail.toStdString();
    EXPECT_FALSE(changes.Full);
    EXPECT_EQ(side.Client().Counts().Of(TDavRequestKind::SyncCollection), 1);
    // One request is the sync-collection counted above, which leaves room for one more and no full
    // listing by many requests.
    EXPECT_LE(side.Client().Counts().Total(), 2);
    const std::map<QString, QString> changed = EtagsByHref(changes.Changed);
    const std::map<QString, QString> before = EtagsByHref(first.Changed);
    // The edited and the added item. "kept" must not appear, and the deleted one belongs in
    // Removed.
    ASSERT_EQ(changed.size(), 2u);
    // Taken from the first listing, which also shows that the href stays the same across an edit.
    // The ASSERT after it guards the at() that follows, which would throw for a missing key.
    const QString edited = HrefOf(first, QStringLiteral("edited.ics"));
    ASSERT_TRUE(changed.count(edited));
    EXPECT_NE(changed.at(edited), before.at(edited));
    EXPECT_FALSE(HrefOf(changes, QStringLiteral("added.ics")).isEmpty());
    // Comparing the whole vector also proves that nothing else is reported as removed. The href
    // comes from the first listing because the new one no longer has it under Changed.
    EXPECT_EQ(changes.Removed, std::vector<QString>{HrefOf(first, QStringLiteral("deleted.ics"))});
    EXPECT_NE(changes.Mark.SyncToken, first.Mark.SyncToken);
}

// A token the server does not know (expired, or from another server) is
// answered with a full listing, not an error.
TEST_P(TServerTest, RefusedTokenFallsBackToTheWholeListing)
{
    ASSERT_TRUE(FPeer->Put("one", "One").Succeeded());
    ASSERT_TRUE(FPeer->Put("two", "Two").Succeeded());
    TClientSide side(Options());

    const TChangeList list = side.List({QStringLiteral("http://example.invalid/sync/unknown"), {}});
    ASSERT_FALSE(list.Error) << list.Error.Detail.toStdString();
    EXPECT_TRUE(list.Full);
    EXPECT_EQ(list.Changed.size(), 2u);
    // The refused token leads to exactly one calendar-query for the whole collection.
    EXPECT_EQ(side.Client().Counts().Of(TDavRequestKind::CalendarQuery), 1);
    EXPECT_FALSE(list.Mark.SyncToken.isEmpty());
    // The mark that comes with the fallback must work as a normal one, or each later listing would
    // be a full one again.
    EXPECT_TRUE(side.List(list.Mark).Unchanged);
}

TEST_P(TServerTest, FetchesInBatchesOfAHundred)
{
    TClientSide side(Options());
    // The smallest number that does not fit one batch: 100 hrefs go in the first multiget and 1 in
    // the second.
    constexpr int kItems = 101;
    ASSERT_EQ(side.PutMany(kItems), kItems);
    const TChangeList list = side.List();
    ASSERT_EQ(list.Changed.size(), static_cast<std::size_t>(kItems));
    QStringList hrefs;
    for (const TDavItemRef& item : list.Changed) hrefs.push_back(item.Href);
    hrefs.push_back(hrefs.front()); // asked twice, fetched once

    side.Client().ResetCounts();
    const TFetchResult fetched = side.Fetch(hrefs);
    ASSERT_FALSE(fetched.Error) << fetched.Error.Detail.toStdString();
    EXPECT_EQ(side.Client().Counts().Of(TDavRequestKind::Multiget), 2);
    // 102 hrefs were asked for and 101 items come back. The repeat shows here and not in the
    // number of requests, as 102 hrefs would also make two batches.
    ASSERT_EQ(fetched.Items.size(), static_cast<std::size_t>(kItems));
    const std::map<QString, QString> etags = EtagsByHref(list.Changed);
    for (const TDavItem& item : fetched.Items) {
        EXPECT_EQ(item.ETag, etags.at(item.Href));
        // For "/…/item-7.ics" section() gives "item-7.ics", and chopping the four characters of
        // ".ics" leaves "item-7".
        const QString uid = item.Href.section(u'/', -1).chopped(4);
        EXPECT_TRUE(item.Data.contains("UID:" + uid.toUtf8())) << item.Href.toStdString();
    }
    EXPECT_TRUE(fetched.Missing.empty());
}

TEST_P(TServerTest, FetchNamesWhatIsGone)
{
    ASSERT_TRUE(FPeer->Put("here", "Here").Succeeded());
    ASSERT_TRUE(FPeer->Put("gone", "Gone").Succeeded());
    TClientSide side(Options());
    const TChangeList list = side.List();
    // Deleted after the listing, so the client asks for an href that was real a moment ago. That
    // is reported under Missing, while the fetch as a whole succeeds and still returns the other
    // item.
    ASSERT_TRUE(FPeer->Delete("gone").Succeeded());

    const TFetchResult fetched = side.Fetch({HrefOf(list, "here.ics"), HrefOf(list, "gone.ics")});
    ASSERT_FALSE(fetched.Error) << fetched.Error.Detail.toStdString();
    ASSERT_EQ(fetched.Items.size(), 1u);
    EXPECT_EQ(fetched.Missing, std::vector<QString>{HrefOf(list, "gone.ics")});
}

// New items only where none is (If-None-Match), updates and deletes only of
// the version last seen (If-Match); every refusal is its own result.
TEST_P(TServerTest, WritesAreConditional)
{
    TClientSide side(Options());
    const TWriteResult created = side.PutNew("task-1", "Первая");
    ASSERT_EQ(created.Outcome, TWriteOutcome::Done) << created.Error.Detail.toStdString();
    EXPECT_TRUE(created.Href.endsWith(QStringLiteral("/task-1.ics")));
    // The same UID gives the same file name, so this put meets the first item and must not
    // overwrite it.
    EXPECT_EQ(side.PutNew("task-1", "Again").Outcome, TWriteOutcome::PreconditionFailed);

    // The collection holds a single item here, which is why at(0) is enough.
    const QString etag = side.List().Changed.at(0).ETag;
    EXPECT_EQ(created.ETag, etag) << "the server's ETag for the new item saves a fetch";
    const TWriteResult updated = side.PutUpdate(created.Href, etag, "task-1", "Вторая");
    ASSERT_EQ(updated.Outcome, TWriteOutcome::Done) << updated.Error.Detail.toStdString();
    // The update above gave the item a new version, so the ETag from before it is stale for the
    // put and for the delete further down.
    EXPECT_EQ(side.PutUpdate(created.Href, etag, "task-1", "Stale").Outcome, TWriteOutcome::PreconditionFailed);
    // An empty ETag must not turn into an unconditional overwrite; it is refused like a stale one.
    EXPECT_EQ(side.PutUpdate(created.Href, {}, "task-1", "Blind").Outcome, TWriteOutcome::PreconditionFailed);
    EXPECT_EQ(side.Remove(created.Href, etag).Outcome, TWriteOutcome::PreconditionFailed);

    const QString current = side.List().Changed.at(0).ETag;
    EXPECT_NE(current, etag);
    EXPECT_EQ(side.Remove(created.Href, current).Outcome, TWriteOutcome::Done);
    // Deleting what is already deleted has its own outcome, so a caller can tell it from an item
    // somebody else changed.
    EXPECT_EQ(side.Remove(created.Href, current).Outcome, TWriteOutcome::Gone);
    EXPECT_TRUE(side.List().Changed.empty());
    // The stale, the successful and the repeated delete each count as a request. The counts are
    // not reset in this test.
    EXPECT_EQ(side.Client().Counts().Of(TDavRequestKind::Delete), 3);
}

// The third client writes between our fetch and our put: the put is refused,
// and after fetching again it goes through with the new ETag.
TEST_P(TServerTest, WriteBetweenFetchAndPutIsRefused)
{
    ASSERT_TRUE(FPeer->Put("shared", "Original").Succeeded());
    TClientSide side(Options());
    const TChangeList list = side.List();
    const TFetchResult fetched = side.Fetch({HrefOf(list, "shared.ics")});
    ASSERT_EQ(fetched.Items.size(), 1u);
    // The version the client believes in from here on; the peer's edit makes its ETag stale.
    const TDavItem item = fetched.Items.front();

    ASSERT_TRUE(FPeer->Edit("shared", "Theirs").Succeeded());
    EXPECT_EQ(side.PutUpdate(item.Href, item.ETag, "shared", "Ours").Outcome, TWriteOutcome::PreconditionFailed);

    const TFetchResult again = side.Fetch({item.Href});
    ASSERT_EQ(again.Items.size(), 1u);
    EXPECT_TRUE(again.Items.front().Data.contains("SUMMARY:Theirs"));
    EXPECT_EQ(side.PutUpdate(item.Href, again.Items.front().ETag, "shared", "Ours").Outcome, TWriteOutcome::Done);
    // Read back through the peer, so the check does not rest on the client's own view. Its output
    // ends in a line break.
    EXPECT_EQ(FPeer->Summary("shared").Output, "Ours\n");
}

// A UID from outside never leaves its one path segment, on a server that
// decodes "%2F" into "/".
TEST_P(TServerTest, ForeignUidStaysInTheCollection)
{
    TClientSide side(Options());
    for (const QString& uid : {QStringLiteral("../../evil"), QStringLiteral("a/b"), QStringLiteral("..")}) {
        const TWriteResult written = side.PutNew(uid, QStringLiteral("Чужой"));
        ASSERT_EQ(written.Outcome, TWriteOutcome::Done) << uid.toStdString() << " " << written.Error.Detail.toStdString();
        // section(0, -2) drops the last segment: "/u/tasks/x.ics" becomes "/u/tasks", and with the
        // slash added it must equal the collection's path. A UID that added a segment or climbed
        // out would leave a different parent.
        EXPECT_EQ(written.Href.section(u'/', 0, -2) + u'/', side.Client().Collection().path());
    }
    // Three UIDs make three items, so none of them was written over another.
    EXPECT_EQ(side.List().Changed.size(), 3u);
}

TEST(CalDavClientTest, PasswordServer)
{
    if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
    TempDir dir;
    // The password has Cyrillic letters, so the login also depends on client and server encoding
    // it alike.
    TDavServer server(TDavServerKind::Radicale, dir.path(), TDavServerOptions{{"alice", "Пароль-1"}, false});
    const std::string url = server.MakeCollection("tasks");
    const TDavPeer peer(url, server.Account());
    ASSERT_TRUE(peer.Put("secret-task", "Секретная задача").Succeeded());

    TClientSide side({QString::fromStdString(url), QStringLiteral("alice"), QStringLiteral("Пароль-1"), 30s, 4});
    QStringList lines;
    // Set before the first request, so the log covers the check, the listing, the fetch and the
    // put.
    side.Client().SetLogger([&](TCalDavLogLevel, const QString& ALine) { lines.push_back(ALine); });
    EXPECT_TRUE(side.Check().Ok());
    const TChangeList list = side.List();
    ASSERT_EQ(list.Changed.size(), 1u);
    const TFetchResult fetched = side.Fetch({list.Changed.front().Href});
    ASSERT_EQ(fetched.Items.size(), 1u);
    EXPECT_TRUE(fetched.Items.front().Data.contains("Секретная задача"));
    EXPECT_EQ(side.PutNew("mine", "Моя").Outcome, TWriteOutcome::Done);

    // Each step is logged, without the password or a task's text.
    const QString log = lines.join(u'\n');
    // These three matches give the refusals below their weight: an empty log would pass those as
    // well. PROPFIND and REPORT come from reading, PUT from the new item.
    EXPECT_TRUE(log.contains(QStringLiteral("PROPFIND"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("REPORT")));
    EXPECT_TRUE(log.contains(QStringLiteral("PUT")));
    EXPECT_FALSE(log.contains(QStringLiteral("Пароль-1")));
    EXPECT_FALSE(log.contains(QStringLiteral("Секретная")));
    EXPECT_FALSE(log.contains(QStringLiteral("Моя")));
}

// What the connection check says, in words, for each way it can fail.
struct TCheckCase {
    const char* Name;
    TCalDavErrorKind Kind;
    const char* Words;
};

TDavServerOptions TlsOptions()
{
    TDavServerOptions options;
    options.SelfSignedTls = true;
    return options;
}

class TConnectionCheckTest : public testing::TestWithParam<TCheckCase> {};

// The first four cases need an address or server of their own. The others start from a setup that
// works and then spoil one thing, so the error can come from that thing alone.
TEST_P(TConnectionCheckTest, SaysWhatWentWrong)
{
    if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
    const TCheckCase& param = GetParam();
    TempDir dir;
    const std::string name = param.Name;
    // Declared outside the branches so that the server is still running when the check is made.
    std::unique_ptr<TDavServer> server;
    TCalDavClientOptions options{{}, {}, {}, 30s, 4};
    if (name == "NoSuchHost") {
        // The top-level domain "invalid" is reserved and does not resolve.
        options.Url = QStringLiteral("http://no-such-host.invalid/dav/tasks/");
    } else if (name == "NothingListens") {
        options.Url = QStringLiteral("http://127.0.0.1:%1/tasks/").arg(FreeLoopbackPort());
    } else if (name == "NotAnAddress") {
        options.Url = QStringLiteral("ftp://127.0.0.1/tasks/");
    } else if (name == "SelfSignedCertificate") {
        server = std::make_unique<TDavServer>(TDavServerKind::Radicale, dir.path(), TlsOptions());
        // No collection is made at this path. The TLS handshake comes before the request is sent,
        // so the path plays no part in the result.
        options.Url = QString::fromStdString(server->BaseUrl() + "/tests/tasks/");
    } else {
        server = std::make_unique<TDavServer>(TDavServerKind::Radicale, dir.path(),
                                              TDavServerOptions{{"alice", "right"}, false});
        // Made for every case in this branch, since Events and UserFolder expect the message to
        // name this collection.
        const std::string tasks = server->MakeCollection("tasks");
        options.Url = QString::fromStdString(tasks);
        options.User = QStringLiteral("alice");
        options.Password = QStringLiteral("right");
        if (name == "WrongPassword") options.Password = QStringLiteral("wrong");
        // The password stays set: without a user name this must still count as missing
        // credentials, not as wrong ones.
        if (name == "NoUser") options.User.clear();
        if (name == "Events") options.Url = QString::fromStdString(server->MakeCollection("events", "VEVENT"));
        if (name == "UserFolder") options.Url = QString::fromStdString(server->BaseUrl() + "/alice/");
        if (name == "Missing") options.Url = QString::fromStdString(server->BaseUrl() + "/alice/nothing/");
    }
    TClientSide side(options);
    const TConnectionCheck check = side.Check();
    EXPECT_EQ(check.Error.Kind, param.Kind) << check.Text.toStdString();
    EXPECT_TRUE(check.Text.contains(QString::fromUtf8(param.Words))) << check.Text.toStdString();
    if (name == "Events" || name == "UserFolder") {
        EXPECT_TRUE(check.Text.contains(QStringLiteral("/alice/tasks/"))) << "names where the tasks are";
    }
}

// NoUser and WrongPassword must stay distinct kinds with distinct words, while Events and
// UserFolder share both.
INSTANTIATE_TEST_SUITE_P(
    Cases, TConnectionCheckTest,
    testing::Values(TCheckCase{"NoSuchHost", TCalDavErrorKind::Host, "не найден"},
                    TCheckCase{"NothingListens", TCalDavErrorKind::Connection, "Нет соединения"},
                    TCheckCase{"NotAnAddress", TCalDavErrorKind::Address, "https://"},
                    TCheckCase{"SelfSignedCertificate", TCalDavErrorKind::Certificate, "Сертификат"},
                    TCheckCase{"WrongPassword", TCalDavErrorKind::Password, "не принял имя пользователя или пароль"},
                    TCheckCase{"NoUser", TCalDavErrorKind::NoCredentials, "требует имя пользователя и пароль"},
                    TCheckCase{"Events", TCalDavErrorKind::NotTaskCollection, "нет списка задач"},
                    TCheckCase{"UserFolder", TCalDavErrorKind::NotTaskCollection, "нет списка задач"},
                    TCheckCase{"Missing", TCalDavErrorKind::NotFound, "ничего нет"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A server that takes the connection and never answers costs one timeout,
// and the event loop runs on meanwhile.
TEST(CalDavClientTest, SilentServerCostsOnlyTheTimeout)
{
    TSilentListener silent;
    TClientSide side({QStringLiteral("http://127.0.0.1:%1/tasks/").arg(silent.Port()), {}, {}, 1000ms, 4});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // At 50 ms this ticks about 20 times in the one-second timeout. The 10 asked for below leave
    // room for a busy machine, while a call that blocked the thread would leave the count near 0.
    ticker.start(50);
    QElapsedTimer elapsed;
    elapsed.start();

    const TChangeList list = side.List();
    EXPECT_EQ(list.Error.Kind, TCalDavErrorKind::Timeout);
    // The lower bound sits a little under 1000 ms because a coarse Qt timer may fire early. The
    // upper one allows for a slow machine but not for five timeouts in a row.
    EXPECT_GE(elapsed.elapsed(), 900);
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_GE(ticks, 10);
}

TEST(CalDavClientTest, CancelDropsTheCallbacks)
{
    TSilentListener silent;
    TClientSide side({QStringLiteral("http://127.0.0.1:%1/tasks/").arg(silent.Port()), {}, {}, 300ms, 4});
    int called = 0;
    // Called on the client directly, because the steps of TClientSide would wait for a callback
    // that is not meant to come.
    side.Client().ListChanges({}, [&](const TChangeList&) { ++called; });
    side.Client().PutNew("x", Todo("x", "x"), [&](const TWriteResult&) { ++called; });
    side.Client().Cancel();
    // Twice the 300 ms timeout, so a request that outlived Cancel() would have reported its
    // timeout by now.
    RunEventsFor(600ms);
    EXPECT_EQ(called, 0);
}

} // namespace
