#pragma once
// A remote object on the bus: late-bound calls on one D-Bus interface of the
// object of one bus name. The object a creation answers speaks
// "ZM.Automation"; asked for an early-bound interface, it answers that
// interface's registered proxy over an object bound to the proxy's D-Bus
// interface, when the server offers it (BusWire.h).
#include "platform/Activation.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class TBusTransport;

class TBusObject final : public TInterfacedObject<IAutomation> {
public:
    TBusObject(std::shared_ptr<TBusTransport> ATransport, QString ABusName, QString AInterface);

    HRESULT QueryInterface(const GUID& AIid, void** AObject) override;
    HRESULT Invoke(std::u16string_view AName, TVariantArgs AArgs, TVariant* AResult) override;

private:
    HRESULT QueryProxy(const GUID& AIid, void** AObject);
    // Whether the server's object lists ARemoteName; asked once per object.
    HRESULT Offers(const QString& ARemoteName, bool& AOffered);

    std::shared_ptr<TBusTransport> FTransport;
    const QString FBusName;
    const QString FPath;
    const QString FInterface;

    std::mutex FMutex;
    std::optional<QStringList> FOffered;
};
