#include "ipc/BusTransport.h"

#include "ipc/BusObject.h"
#include "ipc/BusWire.h"

#include <QDBusMessage>

namespace {

const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kBusDaemonPath = QStringLiteral("/org/freedesktop/DBus");

QString UniqueConnectionName()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("zm-ipc-%1").arg(++counter);
}

HRESULT StatusOfReply(const QDBusConnection& ABus, const QDBusMessage& AReply, QList<QVariant>& AValues)
{
    if (AReply.type() == QDBusMessage::ReplyMessage) {
        AValues = AReply.arguments();
        return S_OK;
    }
    if (!ABus.isConnected()) return RPC_E_DISCONNECTED;
    if (AReply.type() != QDBusMessage::ErrorMessage) return E_FAIL;
    return StatusOfBusError(AReply.errorName());
}

} // namespace

std::shared_ptr<TBusTransport> TBusTransport::SessionBus(int ATimeoutMs)
{
    return std::shared_ptr<TBusTransport>(new TBusTransport(TKind::Session, {}, ATimeoutMs));
}

std::shared_ptr<TBusTransport> TBusTransport::AtAddress(const QString& AAddress, int ATimeoutMs)
{
    return std::shared_ptr<TBusTransport>(new TBusTransport(TKind::Address, AAddress, ATimeoutMs));
}

TBusTransport::TBusTransport(TKind AKind, QString AAddress, int ATimeoutMs)
    : FKind(AKind), FAddress(std::move(AAddress)), FConnectionName(UniqueConnectionName()),
      FTimeoutMs(ATimeoutMs > 0 ? ATimeoutMs : kBusCallTimeoutMs)
{
}

TBusTransport::~TBusTransport()
{
    if (FTried) QDBusConnection::disconnectFromBus(FConnectionName);
}

std::optional<QDBusConnection> TBusTransport::Connection()
{
    std::lock_guard lock(FMutex);
    if (!FTried) {
        FTried = true;
        // The address is read now, not from the C library's copy made at
        // the process's first connection, so a new session bus is found.
        const QString address =
            FKind == TKind::Session ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : FAddress;
        QDBusConnection bus = address.isEmpty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, FConnectionName)
                                  : QDBusConnection::connectToBus(address, FConnectionName);
        if (bus.isConnected()) FConnection = bus;
    }
    return FConnection;
}

HRESULT TBusTransport::BusDaemonCall(const QDBusConnection& ABus, const QString& AMember,
                                     const QList<QVariant>& AArgs, QList<QVariant>& AReply) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(kBusDaemon, kBusDaemonPath, kBusDaemon, AMember);
    message.setArguments(AArgs);
    return StatusOfReply(ABus, ABus.call(message, QDBus::Block, FTimeoutMs), AReply);
}

QString TBusTransport::OwnerOf(const QDBusConnection& ABus, const QString& ABusName) const
{
    QList<QVariant> reply;
    if (Failed(BusDaemonCall(ABus, QStringLiteral("GetNameOwner"), {ABusName}, reply)) || reply.isEmpty()) return {};
    return reply.front().toString();
}

HRESULT TBusTransport::StartService(const QDBusConnection& ABus, const QString& ABusName) const
{
    const QString& name = ABusName;
    QList<QVariant> reply;
    // A running service needs no .service file; asking the owner first also
    // spares an activation request per creation.
    HRESULT status = BusDaemonCall(ABus, QStringLiteral("NameHasOwner"), {name}, reply);
    if (Failed(status)) return status;
    if (!reply.isEmpty() && reply.front().toBool()) return S_OK;
    status = BusDaemonCall(ABus, QStringLiteral("StartServiceByName"), {name, QVariant::fromValue(0u)}, reply);
    return status;
}

bool TBusTransport::IsStalled(const QDBusConnection& ABus, const QString& ABusName)
{
    if (!FAnyStalled) return false;
    QString stalledOwner;
    {
        std::lock_guard lock(FMutex);
        const auto found = FStalledOwners.find(ABusName);
        if (found == FStalledOwners.end()) return false;
        stalledOwner = found->second;
    }
    const QString owner = OwnerOf(ABus, ABusName);
    std::lock_guard lock(FMutex);
    if (owner == stalledOwner) return true;
    FStalledOwners.erase(ABusName);
    FAnyStalled = !FStalledOwners.empty();
    return false;
}

void TBusTransport::NoteTimeout(const QDBusConnection& ABus, const QString& ABusName)
{
    ++FTimedOut;
    // A server that ended has no owner any more: the next call starts it anew.
    const QString owner = OwnerOf(ABus, ABusName);
    if (owner.isEmpty()) return;
    std::lock_guard lock(FMutex);
    FStalledOwners[ABusName] = owner;
    FAnyStalled = true;
}

HRESULT TBusTransport::Resolve(const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject)
{
    if (!IsValidBusName(ARequest.BusName)) return CO_E_CLASSSTRING;
    const std::optional<QDBusConnection> bus = Connection();
    if (!bus) return REGDB_E_CLASSNOTREG;
    const QString name = QString::fromStdString(ARequest.BusName);
    const HRESULT status = StartService(*bus, name);
    if (Failed(status)) return status;
    AObject = ComPtr<IUnknown>(static_cast<IAutomation*>(
        new TBusObject(shared_from_this(), name, QLatin1String(kBusAutomationInterface))));
    return S_OK;
}

HRESULT TBusTransport::Call(const QString& ABusName, const QString& APath, const QString& AInterface,
                            const QString& AMember, const QList<QVariant>& AArgs, QList<QVariant>& AReply)
{
    const std::optional<QDBusConnection> bus = Connection();
    if (!bus) return RPC_E_DISCONNECTED;
    if (IsStalled(*bus, ABusName)) {
        ++FRefused;
        return RPC_E_TIMEOUT;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(ABusName, APath, AInterface, AMember);
    message.setArguments(AArgs);
    const HRESULT status = StatusOfReply(*bus, bus->call(message, QDBus::Block, FTimeoutMs), AReply);
    if (status == RPC_E_TIMEOUT) NoteTimeout(*bus, ABusName);
    return status;
}

TBusResolverScope::TBusResolverScope(std::shared_ptr<TBusTransport> ATransport) : FTransport(std::move(ATransport))
{
    FPrevious = SetLocalServerResolver(
        [transport = FTransport](const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject) {
            return transport->Resolve(ARequest, AObject);
        });
}

TBusResolverScope::~TBusResolverScope() { SetLocalServerResolver(std::move(FPrevious)); }
