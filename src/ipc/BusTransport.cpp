/*
 * Connects to a bus on first use, starts services for the activation layer and carries blocking
 * calls to them, refusing calls that would only wait for a silent server or bus. A creation goes
 * through Resolve, which starts the service and hands out a TBusObject; that object's calls come
 * back through Call. When the stall table asks for it, Call first looks up the name's owner and
 * may ping it, and a timeout is noted for later calls. FMutex guards the connection and the stall
 * table and is released before a message is sent, so one slow server does not block other threads.
 */
#include "ipc/BusTransport.h"

#include "ipc/BusObject.h"
#include "ipc/BusWire.h"

#include <QDBusMessage>

#include <algorithm>

namespace {

const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kBusDaemonPath = QStringLiteral("/org/freedesktop/DBus");

// Qt keeps bus connections by name. A name per transport (zm-ipc-1, zm-ipc-2) keeps one
// transport's disconnect from closing another's connection.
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
    // A lost connection is tested before the error name, so it reads as RPC_E_DISCONNECTED
    // whatever error the failed call carries.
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
    // Qt holds a named connection until it is disconnected by name; without an attempt there is
    // none to remove.
    if (FTried) QDBusConnection::disconnectFromBus(FConnectionName);
}

std::optional<QDBusConnection> TBusTransport::Connection()
{
    // The lock is held while connecting, so threads that arrive together share one attempt. A
    // failed attempt leaves FConnection empty for the transport's life.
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
                                     const QList<QVariant>& AArgs, QList<QVariant>& AReply, bool AWaitIsHang)
{
    const std::uint64_t action = TServerActionScope::Current();
    {
        std::lock_guard lock(FMutex);
        // Action 0 is never marked as hung, so outside an action the bus is asked each time.
        if (FStalls.IsBusHung(action)) return Refuse();
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kBusDaemon, kBusDaemonPath, kBusDaemon, AMember);
    message.setArguments(AArgs);
    const HRESULT status = StatusOfReply(ABus, ABus.call(message, QDBus::Block, FTimeoutMs), AReply);
    if (status == RPC_E_TIMEOUT) {
        ++FTimedOut;
        std::lock_guard lock(FMutex);
        if (AWaitIsHang) FStalls.NoteBusHung(action);
    }
    return status;
}

HRESULT TBusTransport::OwnerOf(const QDBusConnection& ABus, const QString& ABusName, QString& AOwner)
{
    AOwner.clear();
    QList<QVariant> reply;
    const HRESULT status = BusDaemonCall(ABus, QStringLiteral("GetNameOwner"), {ABusName}, reply);
    // A name without an owner becomes success with an empty AOwner, so callers can tell it from a
    // bus that failed to answer.
    if (status == REGDB_E_CLASSNOTREG) return S_OK; // nobody owns the name
    if (Succeeded(status) && !reply.isEmpty()) AOwner = reply.front().toString();
    return status;
}

// Success means that the name had an owner or that the bus accepted the start request. The start
// flags go as an unsigned 0 because D-Bus checks argument types and this one is 'u', not 'i'.
HRESULT TBusTransport::StartService(const QDBusConnection& ABus, const QString& ABusName)
{
    const QString& name = ABusName;
    QList<QVariant> reply;
    // A running service needs no .service file; asking the owner first also
    // spares an activation request per creation.
    HRESULT status = BusDaemonCall(ABus, QStringLiteral("NameHasOwner"), {name}, reply);
    if (Failed(status)) return status;
    if (!reply.isEmpty() && reply.front().toBool()) return S_OK;
    // A server that starts slowly is not a bus that hangs.
    status = BusDaemonCall(ABus, QStringLiteral("StartServiceByName"), {name, QVariant::fromValue(0u)}, reply, false);
    return status;
}

HRESULT TBusTransport::Refuse()
{
    ++FRefused;
    return RPC_S_SERVER_UNAVAILABLE;
}

// The ping goes to the owner's unique name, so it cannot start a service. An error reply also
// counts as an answer, since it did not take silence to get it. With a transport timeout of 100 ms
// the probe waits 100 ms, not 250.
bool TBusTransport::Probe(const QDBusConnection& ABus, const QString& AOwner)
{
    ++FProbes;
    const QDBusMessage ping = QDBusMessage::createMethodCall(AOwner, QStringLiteral("/"),
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    QList<QVariant> reply;
    // Only silence is a stall: an owner that left gets an error from the bus
    // at once, and the call then goes to the name's next owner.
    const HRESULT status =
        StatusOfReply(ABus, ABus.call(ping, QDBus::Block, std::min(kBusProbeTimeoutMs, FTimeoutMs)), reply);
    return status != RPC_E_TIMEOUT && status != RPC_E_DISCONNECTED;
}

HRESULT TBusTransport::Admit(const QDBusConnection& ABus, const QString& ABusName, std::uint64_t AAction,
                             QString& AOwner)
{
    // During action 7, a first call finds no entry for the owner and probes it. An answer stores
    // action 7 as not stalled, so later calls in that action go straight out; silence stores it as
    // stalled, and they are refused without another ping. Action 8 does not match the entry and
    // probes again.
    const HRESULT status = OwnerOf(ABus, ABusName, AOwner);
    // The bus did not answer: the call is not sent.
    if (IsServerStall(status)) return status == RPC_E_TIMEOUT ? Refuse() : status;
    if (Failed(status) || AOwner.isEmpty()) return S_OK; // the call itself starts the server or fails
    TBusStalls::TAdmission admission;
    {
        std::lock_guard lock(FMutex);
        admission = FStalls.Admit(AOwner, AAction);
    }
    if (admission == TBusStalls::TAdmission::Go) return S_OK;
    if (admission == TBusStalls::TAdmission::ProbeFirst) {
        const bool answered = Probe(ABus, AOwner);
        // Taken only after the ping has returned, so other threads can use the table while this
        // one waits.
        std::lock_guard lock(FMutex);
        FStalls.NoteProbe(AOwner, AAction, answered);
        if (answered) return S_OK;
    }
    return Refuse();
}

void TBusTransport::NoteTimeout(const QDBusConnection& ABus, const QString& ABusName, QString AOwner,
                                std::uint64_t AAction)
{
    ++FTimedOut;
    // Outside an action the owner is asked now; during one it is known, or
    // the name had none before the call and a second wait is not spent on it.
    if (AOwner.isEmpty() && AAction == 0 && Failed(OwnerOf(ABus, ABusName, AOwner))) return;
    // A server that ended has no owner any more: the next call starts it anew.
    if (AOwner.isEmpty()) return;
    // The stall is stored under the unique name, so a restarted server, which gets a new unique
    // name, does not inherit it.
    std::lock_guard lock(FMutex);
    FStalls.NoteTimeout(AOwner, AAction);
}

HRESULT TBusTransport::Resolve(const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject)
{
    if (!IsValidBusName(ARequest.BusName)) return CO_E_CLASSSTRING;
    const std::optional<QDBusConnection> bus = Connection();
    if (!bus) return REGDB_E_CLASSNOTREG;
    const QString name = QString::fromStdString(ARequest.BusName);
    const HRESULT status = StartService(*bus, name);
    if (Failed(status)) return status;
    // The object shares ownership of the transport and so keeps it alive. shared_from_this needs
    // an owning shared_ptr, which the two factory functions provide; the constructor is private
    // for that reason.
    AObject = ComPtr<IUnknown>(static_cast<IAutomation*>(
        new TBusObject(shared_from_this(), name, QLatin1String(kBusAutomationInterface))));
    return S_OK;
}

HRESULT TBusTransport::Call(const QString& ABusName, const QString& APath, const QString& AInterface,
                            const QString& AMember, const QList<QVariant>& AArgs, QList<QVariant>& AReply)
{
    const std::optional<QDBusConnection> bus = Connection();
    if (!bus) return RPC_E_DISCONNECTED;
    const std::uint64_t action = TServerActionScope::Current();
    bool needsOwner = false;
    {
        std::lock_guard lock(FMutex);
        // Outside an action and with no stalled owner, the owner lookup is skipped, which saves a
        // round trip to the bus on ordinary calls.
        needsOwner = FStalls.NeedsOwner(action);
    }
    QString owner;
    if (needsOwner) {
        const HRESULT admitted = Admit(*bus, ABusName, action, owner);
        if (Failed(admitted)) return admitted;
    }
    // The message is addressed to the bus name, not to the owner just looked up, so the bus can
    // deliver it to a new owner or start the service.
    QDBusMessage message = QDBusMessage::createMethodCall(ABusName, APath, AInterface, AMember);
    message.setArguments(AArgs);
    const HRESULT status = StatusOfReply(*bus, bus->call(message, QDBus::Block, FTimeoutMs), AReply);
    if (status == RPC_E_TIMEOUT) NoteTimeout(*bus, ABusName, owner, action);
    return status;
}

TBusResolverScope::TBusResolverScope(std::shared_ptr<TBusTransport> ATransport) : FTransport(std::move(ATransport))
{
    // The lambda holds its own shared_ptr, so the installed resolver does not depend on this scope
    // object. Nested scopes must end in reverse order, or an outer one puts back its predecessor
    // while the inner is still in use.
    FPrevious = SetLocalServerResolver(
        [transport = FTransport](const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject) {
            return transport->Resolve(ARequest, AObject);
        });
}

TBusResolverScope::~TBusResolverScope() { SetLocalServerResolver(std::move(FPrevious)); }
