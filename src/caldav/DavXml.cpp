/*
 * Reads WebDAV XML in one forward pass and fills plain structs. Each reading method starts with
 * the reader on its element's start tag and returns at the matching end tag, so every child must
 * be either read whole or skipped; otherwise the enclosing loop would take a nested element for
 * its own. Malformed input makes the loops end early, and the two public entry points of the
 * reader test for it once, at the end.
 */
#include "caldav/DavXml.h"

#include <QXmlStreamReader>

namespace {

class TReader {
public:
    explicit TReader(const QByteArray& AXml) : FXml(AXml) {}

    std::optional<TMultistatus> Multistatus()
    {
        // Another root element, or an empty body, gives none, unlike a multistatus without
        // responses, which gives an empty result.
        if (!FXml.readNextStartElement() || !Is(kDavNamespace, "multistatus")) return std::nullopt;
        TMultistatus result;
        while (FXml.readNextStartElement()) {
            if (Is(kDavNamespace, "response"))
                result.Responses.push_back(Response());
            else if (Is(kDavNamespace, "sync-token"))
                result.SyncToken = Text();
            else
                FXml.skipCurrentElement();
        }
        // A reply cut off halfway would otherwise pass for a complete but shorter list of
        // responses.
        if (FXml.hasError()) return std::nullopt;
        return result;
    }

    QStringList ErrorConditions()
    {
        QStringList names;
        if (!FXml.readNextStartElement() || !Is(kDavNamespace, "error")) return names;
        while (FXml.readNextStartElement()) {
            // The namespace is dropped, so conditions are told apart by local name alone.
            names.push_back(FXml.name().toString());
            FXml.skipCurrentElement();
        }
        return FXml.hasError() ? QStringList() : names;
    }

private:
    bool Is(const char* ANamespace, const char* AName) const
    {
        return FXml.namespaceUri() == QLatin1String(ANamespace) && FXml.name() == QLatin1String(AName);
    }

    // Text inside child elements is left out instead of raising an error. Trimming removes the
    // line breaks and indents that servers may put around an href.
    QString Text() { return FXml.readElementText(QXmlStreamReader::SkipChildElements).trimmed(); }

    TDavResponse Response()
    {
        // A response can hold several hrefs and several propstat blocks; the blocks add up in one
        // Props.
        TDavResponse response;
        while (FXml.readNextStartElement()) {
            if (Is(kDavNamespace, "href"))
                response.Hrefs.push_back(Text());
            else if (Is(kDavNamespace, "status"))
                response.Status = StatusOfLine(Text());
            else if (Is(kDavNamespace, "propstat"))
                Propstat(response.Props);
            else
                FXml.skipCurrentElement();
        }
        return response;
    }

    // Props that came with a status other than 2xx are not the resource's.
    void Propstat(TDavProps& AProps)
    {
        // The status may follow the properties, so they are read into a copy that replaces AProps
        // only on 2xx. The copy starts from AProps to keep earlier blocks: after a 200 with
        // getetag, a 404 block with an empty displayname is thrown away and the ETag stays. A
        // block without a status is dropped too.
        TDavProps props = AProps;
        int status = 0;
        while (FXml.readNextStartElement()) {
            if (Is(kDavNamespace, "prop"))
                Prop(props);
            else if (Is(kDavNamespace, "status"))
                status = StatusOfLine(Text());
            else
                FXml.skipCurrentElement();
        }
        if (status >= 200 && status < 300) AProps = props;
    }

    // Calendar data is the one text kept untrimmed, as it is the item's content and not a token or
    // a name. Its optional also tells an empty item from one that was not sent.
    void Prop(TDavProps& AProps)
    {
        while (FXml.readNextStartElement()) {
            if (Is(kDavNamespace, "resourcetype"))
                ResourceType(AProps);
            else if (Is(kCalDavNamespace, "supported-calendar-component-set"))
                AProps.Components = Components();
            else if (Is(kDavNamespace, "getetag"))
                AProps.ETag = Text();
            else if (Is(kCalendarServerNamespace, "getctag"))
                AProps.CTag = Text();
            else if (Is(kDavNamespace, "sync-token"))
                AProps.SyncToken = Text();
            else if (Is(kDavNamespace, "displayname"))
                AProps.DisplayName = Text();
            else if (Is(kDavNamespace, "current-user-principal"))
                AProps.CurrentUserPrincipal = InnerHref();
            else if (Is(kCalDavNamespace, "calendar-home-set"))
                AProps.CalendarHome = InnerHref();
            else if (Is(kCalDavNamespace, "calendar-data"))
                AProps.CalendarData = FXml.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
            else
                FXml.skipCurrentElement();
        }
    }

    void ResourceType(TDavProps& AProps)
    {
        // Both flags can be set by one resource, since a calendar is normally listed as a
        // collection too. Other types are passed over.
        while (FXml.readNextStartElement()) {
            if (Is(kDavNamespace, "collection")) AProps.IsCollection = true;
            if (Is(kCalDavNamespace, "calendar")) AProps.IsCalendar = true;
            FXml.skipCurrentElement();
        }
    }

    QStringList Components()
    {
        // An element without any comp gives an empty list, which differs from the property being
        // absent. Names are uppercased, so "vtodo" is found as "VTODO".
        QStringList names;
        while (FXml.readNextStartElement()) {
            if (Is(kCalDavNamespace, "comp")) names.push_back(FXml.attributes().value(QLatin1String("name")).toString().toUpper());
            FXml.skipCurrentElement();
        }
        return names;
    }

    // The first DAV:href inside the element ("unauthenticated" gives "").
    QString InnerHref()
    {
        // An empty href does not end the search, so a later one with text can still be taken.
        QString href;
        while (FXml.readNextStartElement()) {
            if (href.isEmpty() && Is(kDavNamespace, "href"))
                href = Text();
            else
                FXml.skipCurrentElement();
        }
        return href;
    }

    QXmlStreamReader FXml;
};

} // namespace

std::optional<TMultistatus> ParseMultistatus(const QByteArray& AXml)
{
    return TReader(AXml).Multistatus();
}

QStringList DavErrorConditions(const QByteArray& AXml)
{
    return TReader(AXml).ErrorConditions();
}

int StatusOfLine(const QString& ALine)
{
    // Simplifying first makes repeated spaces harmless. The reason phrase is optional: "HTTP/1.1
    // 207" gives 207, while "HTTP/1.1 abc" and "HTTP/1.1 600" give 0. That 0 lies outside the 2xx
    // range, so Propstat drops properties with an unreadable status.
    const QStringList parts = ALine.simplified().split(u' ');
    if (parts.size() < 2 || !parts[0].startsWith(QStringLiteral("HTTP/"))) return 0;
    bool isNumber = false;
    const int status = parts[1].toInt(&isNumber);
    return isNumber && status >= 100 && status <= 599 ? status : 0;
}
