/*
 * Builds the XML bodies of the PROPFIND and REPORT requests. Document writes the frame and the
 * root element, a callback fills in what goes inside, and Props turns a list of TProp values into
 * the prop element that every body contains. The public functions choose the root, the properties
 * and any further elements.
 */
#include "caldav/DavBodies.h"

#include "caldav/DavXml.h"

#include <QXmlStreamWriter>

#include <functional>

namespace {

// A value added here needs a case in Props, or it is silently left out of the request.
enum class TProp { ResourceType, Components, ETag, CTag, SyncToken, DisplayName, Principal, Home, Data };

QByteArray Document(const char* ANamespace, const char* ARoot, const std::function<void(QXmlStreamWriter&)>& AInner)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    // Namespaces written before the first element are declared on the root, so everything AInner
    // writes can use the prefixes D, C and CS.
    writer.writeNamespace(QString::fromLatin1(kDavNamespace), QStringLiteral("D"));
    writer.writeNamespace(QString::fromLatin1(kCalDavNamespace), QStringLiteral("C"));
    writer.writeNamespace(QString::fromLatin1(kCalendarServerNamespace), QStringLiteral("CS"));
    writer.writeStartElement(QString::fromLatin1(ANamespace), QString::fromLatin1(ARoot));
    AInner(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

void Empty(QXmlStreamWriter& AWriter, const char* ANamespace, const char* AName)
{
    AWriter.writeEmptyElement(QString::fromLatin1(ANamespace), QString::fromLatin1(AName));
}

void Props(QXmlStreamWriter& AWriter, std::initializer_list<TProp> AProps)
{
    AWriter.writeStartElement(QString::fromLatin1(kDavNamespace), QStringLiteral("prop"));
    for (const TProp prop : AProps) {
        switch (prop) {
        case TProp::ResourceType: Empty(AWriter, kDavNamespace, "resourcetype"); break;
        case TProp::Components: Empty(AWriter, kCalDavNamespace, "supported-calendar-component-set"); break;
        case TProp::ETag: Empty(AWriter, kDavNamespace, "getetag"); break;
        case TProp::CTag: Empty(AWriter, kCalendarServerNamespace, "getctag"); break;
        case TProp::SyncToken: Empty(AWriter, kDavNamespace, "sync-token"); break;
        case TProp::DisplayName: Empty(AWriter, kDavNamespace, "displayname"); break;
        case TProp::Principal: Empty(AWriter, kDavNamespace, "current-user-principal"); break;
        case TProp::Home: Empty(AWriter, kCalDavNamespace, "calendar-home-set"); break;
        case TProp::Data: Empty(AWriter, kCalDavNamespace, "calendar-data"); break;
        }
    }
    AWriter.writeEndElement();
}

QByteArray Propfind(std::initializer_list<TProp> AProps)
{
    // Capturing AProps by reference holds because Document calls the lambda before it returns.
    return Document(kDavNamespace, "propfind", [&](QXmlStreamWriter& AWriter) { Props(AWriter, AProps); });
}

} // namespace

QByteArray CollectionPropfindBody()
{
    // The token and the tag make up the sync mark, so one reply tells both what the collection is
    // and whether it changed.
    return Propfind({TProp::ResourceType, TProp::Components, TProp::CTag, TProp::SyncToken, TProp::DisplayName});
}

QByteArray PrincipalPropfindBody()
{
    return Propfind({TProp::Principal});
}

QByteArray HomePropfindBody()
{
    return Propfind({TProp::Home});
}

QByteArray MembersPropfindBody()
{
    return Propfind({TProp::ResourceType, TProp::Components, TProp::ETag, TProp::DisplayName});
}

QByteArray SyncCollectionBody(const QString& ASyncToken)
{
    return Document(kDavNamespace, "sync-collection", [&](QXmlStreamWriter& AWriter) {
        // For a first sync the token is empty and the element is still written, which is how RFC
        // 6578 asks for everything.
        AWriter.writeTextElement(QString::fromLatin1(kDavNamespace), QStringLiteral("sync-token"), ASyncToken);
        AWriter.writeTextElement(QString::fromLatin1(kDavNamespace), QStringLiteral("sync-level"), QStringLiteral("1"));
        // Only ETags are asked for; the item texts come separately, through MultigetBody.
        Props(AWriter, {TProp::ETag});
    });
}

QByteArray TodoQueryBody()
{
    return Document(kCalDavNamespace, "calendar-query", [](QXmlStreamWriter& AWriter) {
        Props(AWriter, {TProp::ETag});
        const QString caldav = QString::fromLatin1(kCalDavNamespace);
        AWriter.writeStartElement(caldav, QStringLiteral("filter"));
        AWriter.writeStartElement(caldav, QStringLiteral("comp-filter"));
        AWriter.writeAttribute(QStringLiteral("name"), QStringLiteral("VCALENDAR"));
        // Attributes written right after writeEmptyElement still belong to it, so VTODO names the
        // inner filter. That element needs no end of its own: the two writeEndElement calls close
        // the VCALENDAR comp-filter and the filter around it, and Document closes the root.
        AWriter.writeEmptyElement(caldav, QStringLiteral("comp-filter"));
        AWriter.writeAttribute(QStringLiteral("name"), QStringLiteral("VTODO"));
        AWriter.writeEndElement();
        AWriter.writeEndElement();
    });
}

QByteArray MultigetBody(const QStringList& AHrefs)
{
    return Document(kCalDavNamespace, "calendar-multiget", [&](QXmlStreamWriter& AWriter) {
        Props(AWriter, {TProp::ETag, TProp::Data});
        // One href element per item; writeTextElement escapes characters such as an ampersand, so
        // an href cannot break the XML.
        for (const QString& href : AHrefs)
            AWriter.writeTextElement(QString::fromLatin1(kDavNamespace), QStringLiteral("href"), href);
    });
}
