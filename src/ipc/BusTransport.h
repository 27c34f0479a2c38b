#pragma once
// The D-Bus transport behind the activation layer's local-server hook: it
// starts services on demand (D-Bus activation), makes the remote objects and
// carries their calls. The wire rule is in BusWire.h.
//
// Timeouts: every call, to a service or to the bus itself, waits at most the
// transport's timeout (kBusCallTimeoutMs unless given). A service that lets a
// call time out is held to be stalled under its current owner: later calls to
// its bus name fail at once with RPC_E_TIMEOUT, after one question to the bus
// about the name's owner, until the name changes owner (the service ended,
// was restarted, or another took the name). So a stopped or hung service
// costs one timeout, not one per message.
//
// No session bus is a normal case: creations answer REGDB_E_CLASSNOTREG at
// once, the connection is tried only once.
//
// Thread safety: creations and calls may come from any thread at the same
// time; every call blocks its own thread without running its event loop.
#include "platform/Activation.h"

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

inline constexpr int kBusCallTimeoutMs = 2000;

struct TBusCallStatistics {
    std::uint64_t TimedOut = 0; // calls that waited the whole timeout or lost their server
    std::uint64_t Refused = 0;  // calls refused at once because their service is stalled
};

class TBusTransport : public std::enable_shared_from_this<TBusTransport> {
public:
    // The session bus (DBUS_SESSION_BUS_ADDRESS or the desktop's), connected
    // at the first creation.
    static std::shared_ptr<TBusTransport> SessionBus(int ATimeoutMs = kBusCallTimeoutMs);
    // The bus at AAddress (a private bus of tests and tools).
    static std::shared_ptr<TBusTransport> AtAddress(const QString& AAddress, int ATimeoutMs = kBusCallTimeoutMs);
    ~TBusTransport();

    TBusTransport(const TBusTransport&) = delete;
    TBusTransport& operator=(const TBusTransport&) = delete;

    // The local-server resolver: starts the service of ARequest.BusName when
    // no one owns the name, then answers its object. Statuses as in BusWire.h.
    HRESULT Resolve(const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject);

    // Calls AMember of AInterface on the object at APath (BusObjectPath) of
    // ABusName; AReply receives the reply's values. Statuses as in BusWire.h.
    HRESULT Call(const QString& ABusName, const QString& APath, const QString& AInterface, const QString& AMember,
                 const QList<QVariant>& AArgs, QList<QVariant>& AReply);

    int TimeoutMs() const { return FTimeoutMs; }
    TBusCallStatistics Statistics() const { return {FTimedOut.load(), FRefused.load()}; }

private:
    enum class TKind { Session, Address };
    TBusTransport(TKind AKind, QString AAddress, int ATimeoutMs);

    // The connection, made on first use; empty when there is no bus.
    std::optional<QDBusConnection> Connection();
    HRESULT BusDaemonCall(const QDBusConnection& ABus, const QString& AMember, const QList<QVariant>& AArgs,
                          QList<QVariant>& AReply) const;
    HRESULT StartService(const QDBusConnection& ABus, const QString& ABusName) const;
    QString OwnerOf(const QDBusConnection& ABus, const QString& ABusName) const;
    bool IsStalled(const QDBusConnection& ABus, const QString& ABusName);
    void NoteTimeout(const QDBusConnection& ABus, const QString& ABusName);

    const TKind FKind;
    const QString FAddress;
    const QString FConnectionName;
    const int FTimeoutMs;

    std::mutex FMutex;
    bool FTried = false;
    std::optional<QDBusConnection> FConnection;
    std::map<QString, QString> FStalledOwners; // bus name -> the owner that stopped answering
    std::atomic<bool> FAnyStalled{false};      // spares the lock while no service is stalled

    std::atomic<std::uint64_t> FTimedOut{0};
    std::atomic<std::uint64_t> FRefused{0};
};

// ATransport as the activation layer's local-server resolver for the length
// of a scope; the previous resolver comes back at its end.
class TBusResolverScope {
public:
    explicit TBusResolverScope(std::shared_ptr<TBusTransport> ATransport);
    ~TBusResolverScope();

    TBusResolverScope(const TBusResolverScope&) = delete;
    TBusResolverScope& operator=(const TBusResolverScope&) = delete;

    TBusTransport& Transport() const { return *FTransport; }

private:
    std::shared_ptr<TBusTransport> FTransport;
    TLocalServerResolver FPrevious;
};
