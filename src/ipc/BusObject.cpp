/*
 * Sends late-bound calls to one D-Bus object through the shared transport and answers requests for
 * other interfaces with a registered proxy. Such a request looks up the proxy class, checks that
 * the remote object's introspection lists the matching D-Bus interface, then wraps a second
 * TBusObject, with the same bus name but that interface, in the proxy. A call passes through a
 * name check, argument conversion, the transport and the spreading of the reply, and stops at the
 * first failure.
 */
#include "ipc/BusObject.h"

#include "ipc/BusTransport.h"
#include "ipc/BusWire.h"

#include <QXmlStreamReader>

namespace {

// D-Bus member names are ASCII letters, digits and '_', at most 255 long and not starting with a
// digit: "Get2" passes, "2Get" fails at i = 0.
bool IsMemberName(std::u16string_view AName)
{
    if (AName.empty() || AName.size() > 255) return false;
    for (std::size_t i = 0; i < AName.size(); ++i) {
        const char16_t c = AName[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) return false;
    }
    return true;
}

// The interfaces the root node of an introspection text declares.
QStringList InterfacesOf(const QString& AIntrospection)
{
    QStringList names;
    QXmlStreamReader reader(AIntrospection);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // The root node is depth 1 and its own interfaces depth 2, so interfaces inside nested
            // child nodes are skipped. Malformed XML ends the loop, and the names read until then
            // are kept.
            if (depth == 2 && reader.name() == QLatin1String("interface"))
                names.push_back(reader.attributes().value(QLatin1String("name")).toString());
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    return names;
}

} // namespace

TBusObject::TBusObject(std::shared_ptr<TBusTransport> ATransport, QString ABusName, QString AInterface)
    : FTransport(std::move(ATransport)), FBusName(std::move(ABusName)),
      FPath(BusObjectPath(FBusName.toStdString())), FInterface(std::move(AInterface))
{
}

HRESULT TBusObject::QueryInterface(const GUID& AIid, void** AObject)
{
    if (!AObject) return E_POINTER;
    *AObject = nullptr;
    if (AIid == IUnknown::IID || AIid == IAutomation::IID) return TInterfacedObject::QueryInterface(AIid, AObject);
    return ComGuard([&] { return QueryProxy(AIid, AObject); });
}

HRESULT TBusObject::QueryProxy(const GUID& AIid, void** AObject)
{
    const std::optional<TInterfaceProxyClass> proxyClass = FindInterfaceProxy(AIid);
    if (!proxyClass) return E_NOINTERFACE;
    const QString remoteName = QString::fromStdString(proxyClass->RemoteName);
    bool offered = false;
    const HRESULT status = Offers(remoteName, offered);
    if (Failed(status)) return status;
    if (!offered) return E_NOINTERFACE;
    const ComPtr<IAutomation> bound(new TBusObject(FTransport, FBusName, remoteName));
    const ComPtr<IUnknown> proxy = proxyClass->Create(bound);
    if (!proxy) return E_NOINTERFACE;
    // The query gives the caller its own reference; the local one ends with this method.
    return proxy->QueryInterface(AIid, AObject);
}

HRESULT TBusObject::Offers(const QString& ARemoteName, bool& AOffered)
{
    {
        std::lock_guard lock(FMutex);
        if (FOffered) {
            AOffered = FOffered->contains(ARemoteName);
            return S_OK;
        }
    }
    // The lock is not held while the call blocks, so two first queries may both introspect; each
    // stores its own complete list. A failed call stores nothing, and the next query asks again.
    QList<QVariant> reply;
    const HRESULT status = FTransport->Call(FBusName, FPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                            QStringLiteral("Introspect"), {}, reply);
    if (Failed(status)) return status;
    if (reply.isEmpty()) return E_FAIL;
    const QStringList offered = InterfacesOf(reply.front().toString());
    std::lock_guard lock(FMutex);
    FOffered = offered;
    AOffered = offered.contains(ARemoteName);
    return S_OK;
}

HRESULT TBusObject::Invoke(std::u16string_view AName, TVariantArgs AArgs, TVariant* AResult)
{
    return ComGuard([&]() -> HRESULT {
        if (!IsMemberName(AName)) return DISP_E_UNKNOWNNAME;
        QList<QVariant> args;
        HRESULT status = ToBusArguments(AArgs, args);
        if (Failed(status)) return status;
        QList<QVariant> reply;
        status = FTransport->Call(FBusName, FPath, FInterface, ToBusString(AName), args, reply);
        if (Failed(status)) return status;
        return FromBusReply(reply, AArgs, AResult);
    });
}
