// The client against servers that behave in ways Radicale and Xandikos do
// not: a scripted server answers each request as the test says.
#include "caldav/CalDavClient.h"

#include "EventLoopWait.h"
#include "ScriptedDavServer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The answer about the collection itself: a calendar with a ctag but no sync-token, so the client
// cannot use sync-collection. TruncatedSyncIsFollowed inserts a token to change that.
const QByteArray kTaskCalendar =
    R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:CS="http://calendarserver.org/ns/">
<response><href>/cal/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>
<CS:getctag>ctag-1</CS:getctag></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)";

// One response element. It declares no namespace, so it is only valid inside a root that does,
// such as the one from Multistatus. ETags are passed with their quotes.
QByteArray Member(const QByteArray& AHref, const QByteArray& AETag, bool ACollection = false)
{
    return "<response><href>" + AHref + "</href><propstat><prop><getetag>" + AETag + "</getetag><resourcetype>" +
           (ACollection ? "<collection/>" : "") + "</resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat></response>";
}

// ATail follows the responses inside the root, where a sync-collection reply carries its
// sync-token.
QByteArray Multistatus(const QByteArray& AResponses, const QByteArray& ATail = {})
{
    return R"(<multistatus xmlns="DAV:">)" + AResponses + ATail + "</multistatus>";
}

bool IsQuery(const TScriptedRequest& ARequest) { return ARequest.Body.contains("calendar-query"); }
bool IsSync(const TScriptedRequest& ARequest) { return ARequest.Body.contains("sync-collection"); }
// The question about the collection and the listing of its members are both PROPFIND; depth 1
// marks the listing. The method is tested first, as at() throws when a request has no depth
// header.
bool IsMembers(const TScriptedRequest& ARequest)
{
    return ARequest.Method == "PROPFIND" && ARequest.Headers.at("depth") == "1";
}

class TOddServerTest : public testing::Test {
protected:
    // Qt's networking needs an application object before the client and the scripted server can
    // exchange anything.
    void SetUp() override { EnsureCoreApplication(); }

    TCalDavClientOptions Options(const TScriptedDavServer& AServer) const
    {
        return {AServer.Url(QStringLiteral("/cal/")), {}, {}, 10s, 4};
    }
    // Waits for the callback and returns its result. The default, empty mark asks for a first
    // listing, which comes back as Full.
    TChangeList List(TCalDavClient& AClient, const TSyncMark& AKnown = {})
    {
        return Await<TChangeList>([&](auto ADone) { AClient.ListChanges(AKnown, ADone); });
    }
};

// Without sync tokens, the tag says whether anything changed, and the
// listing comes by calendar-query; hrefs outside the collection are dropped.
TEST_F(TOddServerTest, ServerWithoutSyncTokens)
{
    TScriptedDavServer server([](const TScriptedRequest& ARequest) -> TScriptedAnswer {
        // Two of the four must go: c.ics has the right path but another host, and d.ics lies on
        // this server under another path.
        if (IsQuery(ARequest))
            return {207, Multistatus(Member("/cal/a.ics", "\"1\"") + Member("/cal/b.ics", "\"2\"") +
                                     Member("http://evil.example/cal/c.ics", "\"3\"") + Member("/other/d.ics", "\"4\""))};
        return {207, kTaskCalendar};
    });
    TCalDavClient client(Options(server));

    const TChangeList first = List(client);
    ASSERT_FALSE(first.Error) << first.Error.Detail.toStdString();
    EXPECT_TRUE(first.Full);
    EXPECT_EQ(first.Changed, (std::vector<TDavItemRef>{{"/cal/a.ics", "\"1\""}, {"/cal/b.ics", "\"2\""}}));
    EXPECT_EQ(first.Mark, (TSyncMark{{}, QStringLiteral("ctag-1")}));

    // Counting starts afresh, so the 1 below is the second listing alone: the collection's tag is
    // still ctag-1, and no calendar-query follows.
    client.ResetCounts();
    EXPECT_TRUE(List(client, first.Mark).Unchanged);
    EXPECT_EQ(client.Counts().Total(), 1);
}

// A server that refuses calendar-query is listed by PROPFIND; its
// sub-collections are not items.
TEST_F(TOddServerTest, RefusedQueryFallsBackToPropfind)
{
    TScriptedDavServer server([](const TScriptedRequest& ARequest) -> TScriptedAnswer {
        if (IsQuery(ARequest)) return {501, "Not Implemented"};
        // Must be tested before the general answer, which would otherwise take this PROPFIND as
        // well. The reply names the collection itself along with its sub-collection; both are
        // marked as collections, so a.ics alone remains.
        if (IsMembers(ARequest))
            return {207, Multistatus(Member("/cal/", "\"c\"", true) + Member("/cal/a.ics", "\"1\"") +
                                     Member("/cal/sub/", "\"s\"", true))};
        return {207, kTaskCalendar};
    });
    TCalDavClient client(Options(server));
    const TChangeList list = List(client);
    ASSERT_FALSE(list.Error) << list.Error.Detail.toStdString();
    EXPECT_TRUE(list.Full);
    EXPECT_EQ(list.Changed, (std::vector<TDavItemRef>{{"/cal/a.ics", "\"1\""}}));
    // One for the collection's properties and one for its members.
    EXPECT_EQ(client.Counts().Of(TDavRequestKind::Propfind), 2);
}

// A truncated sync-collection reply (507 on the collection) is followed
// with its token until the server has said everything.
TEST_F(TOddServerTest, TruncatedSyncIsFollowed)
{
    TScriptedDavServer server([](const TScriptedRequest& ARequest) -> TScriptedAnswer {
        // Matches the empty token of a first sync exactly as the client writes it, D: prefix
        // included. With another spelling the request would fall through to the properties answer
        // below.
        if (IsSync(ARequest) && ARequest.Body.contains("<D:sync-token></D:sync-token>"))
            return {207, Multistatus(Member("/cal/a.ics", "\"1\"") + Member("/cal/b.ics", "\"2\"") +
                                         "<response><href>/cal/</href><status>HTTP/1.1 507 Insufficient Storage</status></response>",
                                     "<sync-token>t1</sync-token>")};
        if (IsSync(ARequest) && ARequest.Body.contains(">t1<"))
            return {207, Multistatus(Member("/cal/c.ics", "\"3\"") +
                                         "<response><href>/cal/a.ics</href><status>HTTP/1.1 404 Not Found</status></response>",
                                     "<sync-token>t2</sync-token>")};
        // A copy, because replace() changes the array in place. The inserted t0 shows that the
        // server knows sync tokens; the final mark must hold t2 from the last reply instead.
        QByteArray props = kTaskCalendar;
        return {207, props.replace("<CS:getctag>", "<sync-token>t0</sync-token><CS:getctag>")};
    });
    TCalDavClient client(Options(server));
    const TChangeList list = List(client);
    ASSERT_FALSE(list.Error) << list.Error.Detail.toStdString();
    EXPECT_TRUE(list.Full);
    // The first part lists a and b, the second adds c and reports a as 404, so b and c are left.
    EXPECT_EQ(list.Changed, (std::vector<TDavItemRef>{{"/cal/b.ics", "\"2\""}, {"/cal/c.ics", "\"3\""}}));
    EXPECT_EQ(list.Mark.SyncToken, QStringLiteral("t2"));
    EXPECT_EQ(client.Counts().Of(TDavRequestKind::SyncCollection), 2);
}

TEST_F(TOddServerTest, FetchTakesOnlyWhatWasAskedFor)
{
    // The same three items answer any request: a.ics was asked for, z.ics is in the collection but
    // was not, and the last lies outside it. Nothing is said of b.ics, which must come back as
    // Missing without making the whole fetch an error.
    TScriptedDavServer server([](const TScriptedRequest&) -> TScriptedAnswer {
        const QByteArray data = "<C:calendar-data>BEGIN:VCALENDAR</C:calendar-data>";
        return {207, R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">)"
                     "<response><href>/cal/a.ics</href><propstat><prop><getetag>1</getetag>" + data +
                     "</prop><status>HTTP/1.1 200 OK</status></propstat></response>"
                     "<response><href>/cal/z.ics</href><propstat><prop>" + data +
                     "</prop><status>HTTP/1.1 200 OK</status></propstat></response>"
                     "<response><href>/elsewhere/a.ics</href><propstat><prop>" + data +
                     "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>"};
    });
    TCalDavClient client(Options(server));
    const TFetchResult fetched = Await<TFetchResult>([&](auto ADone) {
        client.Fetch({QStringLiteral("/cal/a.ics"), QStringLiteral("/cal/b.ics")}, ADone);
    });
    ASSERT_FALSE(fetched.Error);
    ASSERT_EQ(fetched.Items.size(), 1u);
    EXPECT_EQ(fetched.Items.front().Href, QStringLiteral("/cal/a.ics"));
    EXPECT_EQ(fetched.Missing, std::vector<QString>{QStringLiteral("/cal/b.ics")});

    // The client refuses this address itself, so the server's count stays at the one request made
    // by Fetch.
    const TWriteResult outside = Await<TWriteResult>([&](auto ADone) {
        client.Remove(QStringLiteral("/elsewhere/a.ics"), QStringLiteral("1"), ADone);
    });
    EXPECT_EQ(outside.Error.Kind, TCalDavErrorKind::Address);
    EXPECT_EQ(server.Requests().size(), 1u) << "no request outside the collection";
}

// What the check says for a redirect and for replies it cannot use.
TEST_F(TOddServerTest, UnusableAnswersAreNamed)
{
    // Words is a piece of the text the check must show: for the redirect the new address, for the
    // server error its status. The "not XML" row has a good status, 207, so its error can only
    // come from reading the body.
    const struct {
        const char* Meaning;
        TScriptedAnswer Answer;
        TCalDavErrorKind Kind;
        const char* Words;
    } cases[] = {
        {"a redirect", {301, {}, {{"Location", "https://dav.example/new/"}}}, TCalDavErrorKind::Redirect,
         "https://dav.example/new/"},
        {"a server error", {500, "boom"}, TCalDavErrorKind::Server, "500"},
        {"not XML", {207, "<html>oops"}, TCalDavErrorKind::Reply, "не удалось прочитать"},
        {"forbidden", {403, {}}, TCalDavErrorKind::Access, "отказал в доступе"},
    };
    for (const auto& row : cases) {
        // The handler holds row by reference, which is sound because the server does not outlive
        // this turn of the loop.
        TScriptedDavServer server([&](const TScriptedRequest&) { return row.Answer; });
        TCalDavClient client(Options(server));
        const TConnectionCheck check = Await<TConnectionCheck>([&](auto ADone) { client.CheckConnection(ADone); });
        EXPECT_EQ(check.Error.Kind, row.Kind) << row.Meaning;
        EXPECT_TRUE(check.Text.contains(QString::fromUtf8(row.Words))) << row.Meaning << ": " << check.Text.toStdString();
    }
}

} // namespace
