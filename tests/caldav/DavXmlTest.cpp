// Multistatus replies as different servers write them: namespaces by any
// prefix, status before or after the props, props under a failed status, and
// what is not a multistatus at all.
#include "caldav/DavXml.h"

#include <gtest/gtest.h>

namespace {

// Both replies state the same facts in different spelling and order, so one set of expectations
// serves for both.
TEST(DavXmlTest, ReadsCollectionPropsWhateverThePrefixes)
{
    // Radicale: DAV: as the default namespace, status after the props.
    const QByteArray radicale =
        R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:CS="http://calendarserver.org/ns/">
<response><href>/u/tasks/</href><propstat><prop>
<resourcetype><C:calendar /><collection /></resourcetype><displayname>Дела</displayname>
<sync-token>http://radicale.org/ns/sync/e3b0</sync-token><CS:getctag>"a2d1"</CS:getctag>
<C:supported-calendar-component-set><C:comp name="VTODO" /></C:supported-calendar-component-set>
</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)";
    // Xandikos: numbered prefixes, status before the props.
    const QByteArray xandikos =
        R"(<ns0:multistatus xmlns:ns0="DAV:" xmlns:ns1="urn:ietf:params:xml:ns:caldav" xmlns:ns2="http://calendarserver.org/ns/"><ns0:response><ns0:href>/u/tasks/</ns0:href><ns0:propstat><ns0:status>HTTP/1.1 200 OK</ns0:status><ns0:prop><ns0:resourcetype><ns0:collection /><ns1:calendar /></ns0:resourcetype><ns1:supported-calendar-component-set><ns1:comp name="VEVENT" /><ns1:comp name="vtodo" /></ns1:supported-calendar-component-set><ns2:getctag>"a2d1"</ns2:getctag><ns0:sync-token>http://radicale.org/ns/sync/e3b0</ns0:sync-token><ns0:displayname>Дела</ns0:displayname></ns0:prop></ns0:propstat></ns0:response></ns0:multistatus>)";
    for (const QByteArray& reply : {radicale, xandikos}) {
        const std::optional<TMultistatus> multistatus = ParseMultistatus(reply);
        ASSERT_TRUE(multistatus);
        ASSERT_EQ(multistatus->Responses.size(), 1u);
        const TDavResponse& response = multistatus->Responses.front();
        // A list, because a WebDAV response may carry several hrefs under one status.
        EXPECT_EQ(response.Hrefs, QStringList{QStringLiteral("/u/tasks/")});
        EXPECT_TRUE(response.Props.IsCollection);
        EXPECT_TRUE(response.Props.IsCalendar);
        // Checked with ASSERT because the next line dereferences the optional.
        ASSERT_TRUE(response.Props.Components);
        // The second reply writes "vtodo" in lower case, so component names are brought to upper
        // case while reading.
        EXPECT_TRUE(response.Props.Components->contains(QStringLiteral("VTODO")));
        // The quotes are part of the value and stay, so a tag can be compared or sent back exactly
        // as it came.
        EXPECT_EQ(response.Props.CTag, QStringLiteral("\"a2d1\""));
        EXPECT_EQ(response.Props.SyncToken, QStringLiteral("http://radicale.org/ns/sync/e3b0"));
        EXPECT_EQ(response.Props.DisplayName, QStringLiteral("Дела"));
    }
}

// Props a server could not give come with 404: they are not the resource's.
TEST(DavXmlTest, PropsUnderAFailedStatusAreLeftOut)
{
    // The status follows the props in both propstat elements, so the reader cannot decide on a
    // prop until the element is complete. The 404 block must leave no trace, while the 200 block
    // of the same response still counts.
    const std::optional<TMultistatus> multistatus = ParseMultistatus(
        R"(<d:multistatus xmlns:d="DAV:" xmlns:cs="http://calendarserver.org/ns/"><d:response><d:href>/c/</d:href>
<d:propstat><d:prop><cs:getctag>stale</cs:getctag><d:sync-token>none</d:sync-token></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
<d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
</d:response></d:multistatus>)");
    ASSERT_TRUE(multistatus);
    const TDavProps& props = multistatus->Responses.at(0).Props;
    EXPECT_TRUE(props.IsCollection);
    EXPECT_FALSE(props.IsCalendar);
    // Unset, not an empty set: the server said nothing about components, which differs from
    // supporting none.
    EXPECT_FALSE(props.Components);
    EXPECT_TRUE(props.CTag.isEmpty());
    EXPECT_TRUE(props.SyncToken.isEmpty());
}

// One reply with the three shapes a response takes here: an item with its data, a member that is
// gone and has a status but no props, and data with escaped characters.
TEST(DavXmlTest, ReadsChangesAndItems)
{
    const std::optional<TMultistatus> multistatus = ParseMultistatus(
        R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
<D:response><D:href> /c/a.ics </D:href><D:propstat><D:prop><D:getetag>"1"</D:getetag>
<C:calendar-data><![CDATA[BEGIN:VCALENDAR
SUMMARY:a < b
END:VCALENDAR
]]></C:calendar-data><D:unknown><D:deeper>x</D:deeper></D:unknown></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>/c/b.ics</D:href><D:status>HTTP/1.1 404 Not Found</D:status></D:response>
<D:response><D:href>/c/c.ics</D:href><D:propstat><D:prop><C:calendar-data>SUMMARY:x &amp; y</C:calendar-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:sync-token>token-2</D:sync-token></D:multistatus>)");
    ASSERT_TRUE(multistatus);
    ASSERT_EQ(multistatus->Responses.size(), 3u);
    // This token stands beside the responses, not inside one, and belongs to the whole reply.
    EXPECT_EQ(multistatus->SyncToken, QStringLiteral("token-2"));
    const TDavResponse& changed = multistatus->Responses[0];
    // The blanks around the href in the reply are trimmed.
    EXPECT_EQ(changed.Hrefs.front(), QStringLiteral("/c/a.ics"));
    EXPECT_EQ(changed.Props.ETag, QStringLiteral("\"1\""));
    // CDATA is taken literally, with its "<" and its last line break, because blanks and line ends
    // in calendar data belong to the item.
    EXPECT_EQ(changed.Props.CalendarData, QByteArray("BEGIN:VCALENDAR\nSUMMARY:a < b\nEND:VCALENDAR\n"));
    // The status of the response itself, not of a propstat.
    EXPECT_EQ(multistatus->Responses[1].Status, 404);
    EXPECT_EQ(multistatus->Responses[2].Props.CalendarData, QByteArray("SUMMARY:x & y"));
}

// Anything but a well-formed DAV multistatus reads as none, at once.
TEST(DavXmlTest, WhatIsNotAMultistatusReadsAsNone)
{
    // A reply that breaks off is refused whole, so the caller does not get part of a listing that
    // looks complete. In the last case each entity repeats the one before many times, so a short
    // reply would grow at every level; the parser has to give up instead of expanding it.
    const struct {
        const char* Meaning;
        QByteArray Reply;
    } cases[] = {
        {"empty", ""},
        {"an HTML error page", "<html><body>Bad Gateway</body></html>"},
        {"another namespace", R"(<multistatus xmlns="urn:other"><response/></multistatus>)"},
        {"cut off", R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/c/a.ics</D:hr)"},
        {"undeclared prefix", R"(<D:multistatus><D:response/></D:multistatus>)"},
        {"entities that expand without end",
         R"(<?xml version="1.0"?><!DOCTYPE m [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">]><D:multistatus xmlns:D="DAV:"><D:response><D:href>&e;&e;&e;&e;&e;&e;&e;&e;</D:href></D:response></D:multistatus>)"},
    };
    for (const auto& row : cases) EXPECT_FALSE(ParseMultistatus(row.Reply)) << row.Meaning;
}

TEST(DavXmlTest, ErrorConditionsAndStatusLines)
{
    // The condition is returned by its local name, without the namespace. A body that is not XML
    // gives an empty list, so a plain-text error page needs no special case.
    EXPECT_EQ(DavErrorConditions(R"(<?xml version="1.0"?><error xmlns="DAV:"><valid-sync-token /></error>)"),
              QStringList{QStringLiteral("valid-sync-token")});
    EXPECT_TRUE(DavErrorConditions("Server got itself in trouble").isEmpty());

    EXPECT_EQ(StatusOfLine(QStringLiteral("HTTP/1.1 404 Not Found")), 404);
    EXPECT_EQ(StatusOfLine(QStringLiteral("  HTTP/1.1   507 Insufficient Storage ")), 507);
    // 0 stands for no usable status: here for letters, then for a line without the HTTP version,
    // and for a number too large to be a status code.
    EXPECT_EQ(StatusOfLine(QStringLiteral("HTTP/1.1 abc")), 0);
    EXPECT_EQ(StatusOfLine(QStringLiteral("404")), 0);
    EXPECT_EQ(StatusOfLine(QStringLiteral("HTTP/1.1 99999 Big")), 0);
}

} // namespace
