// A UID never shapes more than one path segment, and a server's href is
// taken only when it names a direct member of the collection on that server.
#include "caldav/DavHref.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The port is not the default one, so an href without a port counts as another server: https alone
// means 443, not 8443.
const QUrl kCollection(QStringLiteral("https://dav.example:8443/user/tasks/"));

// A plain UID is kept readable with ".ics" added. Anything that could change the path or is
// awkward in it gets a name of fixed length instead.
TEST(DavHrefTest, PlainUidsNameTheirFileOthersAreHashed)
{
    EXPECT_EQ(ItemFileName(QStringLiteral("0f8e-11ab_x.y@host.example")), QStringLiteral("0f8e-11ab_x.y@host.example.ics"));
    const struct {
        const char* Meaning;
        QString Uid;
    } hashed[] = {
        {"a slash", QStringLiteral("a/b")},
        {"a climb", QStringLiteral("../../etc/x")},
        {"a dot first", QStringLiteral(".hidden")},
        {"two dots", QStringLiteral("..")},
        {"a percent sign", QStringLiteral("a%2Fb")},
        {"a query", QStringLiteral("a?b#c")},
        {"a blank", QStringLiteral("a b")},
        {"Cyrillic and emoji", QStringLiteral("задача-😀")},
        {"empty", QString()},
        {"too long", QString(129, u'a')},
    };
    std::set<QString> names;
    for (const auto& row : hashed) {
        const QString name = ItemFileName(row.Uid);
        // 47 is 3 for "zm-", 4 for ".ics" and 40 between them, whatever the UID's length, the
        // empty one included.
        EXPECT_TRUE(name.startsWith(QStringLiteral("zm-")) && name.endsWith(QStringLiteral(".ics")) && name.size() == 47)
            << row.Meaning << ": " << name.toStdString();
        // The name must depend on the UID alone, or a second put of the same item would land at a
        // new place.
        EXPECT_EQ(name, ItemFileName(row.Uid)) << row.Meaning;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), std::size(hashed)) << "different UIDs, different names";
    // The boundary: 128 characters are still kept as they are, 129 in the table above are not.
    EXPECT_EQ(ItemFileName(QString(128, u'a')), QString(128, u'a') + QStringLiteral(".ics"));
}

TEST(DavHrefTest, ItemHrefIsADirectMember)
{
    for (const QString& uid : {QStringLiteral("plain"), QStringLiteral("../../x"), QStringLiteral("a/b")}) {
        const QString href = ItemHref(kCollection, uid);
        // What ItemHref builds, MemberHref must accept unchanged, so the client's own hrefs
        // compare equal to those a server lists.
        EXPECT_EQ(MemberHref(kCollection, href), href) << uid.toStdString();
    }
    // The last slash is supplied when missing. Plain URL resolution would replace "no-slash" and
    // give "/x.ics".
    EXPECT_EQ(ItemHref(QUrl(QStringLiteral("http://h/no-slash")), QStringLiteral("x")), QStringLiteral("/no-slash/x.ics"));
}

// An accepted href comes back as a path on the server, even if it was given in full or relative.
// Its percent-encoding stays: decoding "%2F" would turn one segment into two.
TEST(DavHrefTest, MembersOfTheCollectionOnly)
{
    const struct {
        const char* Meaning;
        const char* Href;
        const char* Member; // nullptr: refused
    } cases[] = {
        {"an absolute path", "/user/tasks/a.ics", "/user/tasks/a.ics"},
        {"the same server in full", "https://dav.example:8443/user/tasks/b.ics", "/user/tasks/b.ics"},
        {"relative to the collection", "c.ics", "/user/tasks/c.ics"},
        {"encoded characters kept", "/user/tasks/x%40y%2Fz.ics", "/user/tasks/x%40y%2Fz.ics"},
        {"another host", "https://evil.example:8443/user/tasks/a.ics", nullptr},
        {"another port", "https://dav.example/user/tasks/a.ics", nullptr},
        {"another scheme", "http://dav.example:8443/user/tasks/a.ics", nullptr},
        {"a sibling collection", "/user/other/a.ics", nullptr},
        {"a climb out", "/user/tasks/../other/a.ics", nullptr},
        {"a nested member", "/user/tasks/sub/a.ics", nullptr},
        {"the collection itself", "/user/tasks/", nullptr},
        {"the collection without its slash", "/user/tasks", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& row : cases) {
        const std::optional<QString> member = MemberHref(kCollection, QString::fromUtf8(row.Href));
        if (row.Member)
            EXPECT_EQ(member, QString::fromUtf8(row.Member)) << row.Meaning;
        else
            EXPECT_FALSE(member) << row.Meaning << ": " << member.value_or(QString()).toStdString();
    }
    // The collection's own href is no member, so it has its own test, which accepts it with or
    // without the slash.
    EXPECT_TRUE(IsCollectionHref(kCollection, QStringLiteral("/user/tasks")));
    EXPECT_TRUE(IsCollectionHref(kCollection, QStringLiteral("https://dav.example:8443/user/tasks/")));
    EXPECT_FALSE(IsCollectionHref(kCollection, QStringLiteral("/user/")));
}

TEST(DavHrefTest, SameOriginComparesSchemeHostAndPort)
{
    // A missing port equals the scheme's default, and case does not matter in scheme or host.
    EXPECT_TRUE(SameOrigin(QUrl(QStringLiteral("https://Host/a")), QUrl(QStringLiteral("https://host:443/b"))));
    EXPECT_TRUE(SameOrigin(QUrl(QStringLiteral("http://host/a")), QUrl(QStringLiteral("HTTP://host:80/"))));
    EXPECT_FALSE(SameOrigin(QUrl(QStringLiteral("https://host/a")), QUrl(QStringLiteral("http://host/a"))));
    // One host is the beginning of the other, which a comparison by prefix would let through.
    EXPECT_FALSE(SameOrigin(QUrl(QStringLiteral("https://host/a")), QUrl(QStringLiteral("https://host.evil/a"))));
    EXPECT_FALSE(SameOrigin(QUrl(QStringLiteral("https://host:1/a")), QUrl(QStringLiteral("https://host:2/a"))));
}

} // namespace
