/*
 * Turns UIDs into item addresses and checks the addresses a server sends against the collection's
 * URL. Server hrefs go through Resolve, which rejects other origins before any path is looked at.
 * Paths on both sides are then normalized, percent-encoded and, for the collection, ended with a
 * slash, so plain string comparison is enough.
 */
#include "caldav/DavHref.h"

#include <QCryptographicHash>

namespace {

constexpr qsizetype kLongestPlainUid = 128;

// The ranges are spelled out because QChar's letter test would also accept Cyrillic and other
// non-ASCII letters. Refusing a leading dot rules out "." and ".." as well.
bool IsPlainUid(const QString& AUid)
{
    if (AUid.isEmpty() || AUid.size() > kLongestPlainUid || AUid.front() == u'.') return false;
    for (const QChar c : AUid) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'-' || u == u'_' || u == u'.' || u == u'@';
        if (!plain) return false;
    }
    return true;
}

// The path of AUrl with every "." and ".." segment resolved, percent-encoded.
QString CleanPath(const QUrl& AUrl)
{
    return AUrl.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
}

QString WithSlash(QString APath)
{
    if (!APath.endsWith(u'/')) APath += u'/';
    return APath;
}

// A relative href is resolved against the collection, while a full URL replaces it, so the origin
// is checked on the result and not on the href.
std::optional<QUrl> Resolve(const QUrl& ACollection, const QString& AHref)
{
    const QUrl href = QUrl::fromEncoded(AHref.trimmed().toUtf8(), QUrl::TolerantMode);
    if (!href.isValid()) return std::nullopt;
    const QUrl url = ACollection.resolved(href);
    if (!SameOrigin(ACollection, url)) return std::nullopt;
    return url;
}

} // namespace

QString ItemFileName(const QString& AUid)
{
    if (IsPlainUid(AUid)) return AUid + QStringLiteral(".ics");
    // SHA-256 gives 64 hex digits, of which 40 are kept, so a hashed name is 47 characters long
    // whatever the UID's length.
    const QByteArray hash = QCryptographicHash::hash(AUid.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("zm-") + QString::fromLatin1(hash.left(40)) + QStringLiteral(".ics");
}

QString ItemHref(const QUrl& ACollection, const QString& AUid)
{
    // A plain name holds nothing that needs encoding, and "@" is a path
    // character; encoding it anyway keeps the rule in one place.
    return WithSlash(CleanPath(ACollection)) +
           QString::fromLatin1(QUrl::toPercentEncoding(ItemFileName(AUid), QByteArrayLiteral("@")));
}

std::optional<QString> MemberHref(const QUrl& ACollection, const QString& AHref)
{
    const std::optional<QUrl> url = Resolve(ACollection, AHref);
    if (!url) return std::nullopt;
    // The closing slash keeps "/cal/work2/a.ics" from passing as a member of "/cal/work". With
    // that collection, "/cal/work/a.ics" leaves the name "a.ics" and is accepted, "/cal/work/"
    // leaves nothing, and "/cal/work/sub/a.ics" still holds a slash.
    const QString collection = WithSlash(CleanPath(ACollection));
    QString path = CleanPath(*url);
    if (!path.startsWith(collection)) return std::nullopt;
    const QString name = path.mid(collection.size());
    if (name.isEmpty() || name.contains(u'/')) return std::nullopt;
    return path;
}

bool IsCollectionHref(const QUrl& ACollection, const QString& AHref)
{
    const std::optional<QUrl> url = Resolve(ACollection, AHref);
    return url && WithSlash(CleanPath(*url)) == WithSlash(CleanPath(ACollection));
}

// Makes no origin or membership check of its own; those belong to MemberHref.
QUrl HrefUrl(const QUrl& ACollection, const QString& AHref)
{
    return ACollection.resolved(QUrl::fromEncoded(AHref.toUtf8(), QUrl::TolerantMode));
}

bool SameOrigin(const QUrl& AFirst, const QUrl& ASecond)
{
    const auto port = [](const QUrl& AUrl) {
        return AUrl.port(AUrl.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return AFirst.scheme().compare(ASecond.scheme(), Qt::CaseInsensitive) == 0 &&
           AFirst.host().compare(ASecond.host(), Qt::CaseInsensitive) == 0 && port(AFirst) == port(ASecond);
}
