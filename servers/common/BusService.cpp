/*
 * Routes a D-Bus method call to the handler of the matching declared method, sends back its
 * answer, and renders the same declarations as introspection XML. QtDBus hands a message to
 * handleMessage, which lets Dispatch find the method by interface and name, compare signatures and
 * run the handler, then turns the returned TBusAnswer into a reply or an error. Dispatch and
 * introspection read one interface list, completed in the constructor, so what is described is
 * also what is dispatched.
 */
#include "BusService.h"

#include <QDBusConnection>

#include <exception>

namespace {

const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

QString Escaped(const QString& AText) { return AText.toHtmlEscaped(); }

QString ArgXml(const TBusArg& AArg, const char* ADirection)
{
    return QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
        .arg(Escaped(AArg.Name), Escaped(AArg.Type), QLatin1String(ADirection));
}

QString MethodXml(const TBusMethod& AMethod)
{
    QString xml = QStringLiteral("    <method name=\"%1\">\n").arg(Escaped(AMethod.Name));
    for (const TBusArg& arg : AMethod.In) xml += ArgXml(arg, "in");
    for (const TBusArg& arg : AMethod.Out) xml += ArgXml(arg, "out");
    return xml + QStringLiteral("    </method>\n");
}

// The result points into AInterface and holds as long as its method list is unchanged. Two methods
// of one name are not told apart: the first is found.
const TBusMethod* FindMethod(const TBusInterface& AInterface, const QString& AName)
{
    for (const TBusMethod& method : AInterface.Methods)
        if (method.Name == AName) return &method;
    return nullptr;
}

} // namespace

QString TBusMethod::InSignature() const
{
    // Types are joined with nothing between them, as D-Bus writes signatures: arguments "i" and
    // "a(iss)" give "ia(iss)", and no arguments give an empty string.
    QString signature;
    for (const TBusArg& arg : In) signature += arg.Type;
    return signature;
}

// The added handler reads FInterfaces when it is called, not here, so the document it returns
// lists the added interface as well.
TBusService::TBusService(QList<TBusInterface> AInterfaces, QObject* AParent)
    : QDBusVirtualObject(AParent), FInterfaces(std::move(AInterfaces))
{
    // A virtual object answers its own introspection.
    FInterfaces.push_back({QStringLiteral("org.freedesktop.DBus.Introspectable"),
                           {{QStringLiteral("Introspect"),
                             {},
                             {{QStringLiteral("xml_data"), QStringLiteral("s")}},
                             [this](const QDBusMessage&) { return TBusAnswer::Reply({IntrospectionDocument(FInterfaces)}); }}},
                           {}});
}

TBusAnswer TBusService::Dispatch(const QDBusMessage& ACall) const
{
    const TBusMethod* method = nullptr;
    // A call may leave out its interface. That counts as known, so a method found nowhere is then
    // reported as UnknownMethod.
    bool interfaceKnown = ACall.interface().isEmpty();
    for (const TBusInterface& interface : FInterfaces) {
        if (!ACall.interface().isEmpty() && interface.Name != ACall.interface()) continue;
        interfaceKnown = true;
        method = FindMethod(interface, ACall.member());
        if (method) break;
    }
    if (!interfaceKnown)
        return TBusAnswer::Error(kUnknownInterface, QStringLiteral("No interface %1 here").arg(ACall.interface()));
    if (!method) return TBusAnswer::Error(kUnknownMethod, QStringLiteral("No method %1 here").arg(ACall.member()));
    if (ACall.signature() != method->InSignature())
        return TBusAnswer::Error(kInvalidArgs, QStringLiteral("%1 takes (%2), not (%3)")
                                                   .arg(method->Name, method->InSignature(), ACall.signature()));
    // An exception leaving here would pass through Qt's event delivery, which does not support
    // that; the caller gets a Failed error instead.
    try {
        return method->Handler(ACall);
    } catch (const std::exception& error) {
        return TBusAnswer::Error(kFailed, QString::fromUtf8(error.what()));
    } catch (...) {
        return TBusAnswer::Error(kFailed, QStringLiteral("unexpected failure"));
    }
}

bool TBusService::handleMessage(const QDBusMessage& AMessage, const QDBusConnection& AConnection)
{
    if (AMessage.type() != QDBusMessage::MethodCallMessage) return false;
    const TBusAnswer answer = Dispatch(AMessage);
    // The handler has already run. A caller that asked for no reply gets none, not even for an
    // error, yet the message counts as handled.
    if (!AMessage.isReplyRequired()) return true;
    QDBusConnection(AConnection)
        .send(answer.IsError() ? AMessage.createErrorReply(answer.ErrorName, answer.ErrorText)
                               : AMessage.createReply(answer.Values));
    return true;
}

QString TBusService::introspect(const QString&) const { return InterfacesXml(FInterfaces); }

QString InterfacesXml(const QList<TBusInterface>& AInterfaces)
{
    QString xml;
    for (const TBusInterface& interface : AInterfaces) {
        xml += QStringLiteral("  <interface name=\"%1\">\n").arg(Escaped(interface.Name));
        for (const auto& [name, value] : interface.Annotations)
            xml += QStringLiteral("    <annotation name=\"%1\" value=\"%2\"/>\n").arg(Escaped(name), Escaped(value));
        for (const TBusMethod& method : interface.Methods) xml += MethodXml(method);
        xml += QStringLiteral("  </interface>\n");
    }
    return xml;
}

QString IntrospectionDocument(const QList<TBusInterface>& AInterfaces)
{
    return QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
           InterfacesXml(AInterfaces) + QStringLiteral("</node>\n");
}
