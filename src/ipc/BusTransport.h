#pragma once
// The D-Bus transport behind the activation layer's local-server hook: it
// starts services on demand (D-Bus activation), makes the remote objects and
// carries their calls. The wire rule is in BusWire.h.
//
// Timeouts: every call, to a service or to the bus itself, waits at most the
// transport's timeout (kBusCallTimeoutMs unless given); a liveness probe
// (org.freedesktop.DBus.Peer.Ping) at most kBusProbeTimeoutMs. What happens
// when a service or the bus stops answering is BusStalls.h's rule: during a
// user action (TServerActionScope) the first call to a server is preceded by
// a probe, and once a server or the bus did not answer, the rest of the
// action fails at once, so one action costs at most one timeout; the next
// action probes again, so a server that recovers is used again. Statuses: a
// call that left and was not answered in time RPC_E_TIMEOUT, a call not sent
// because its server or the bus was found not answering
// RPC_S_SERVER_UNAVAILABLE.
//
// No session bus is a normal case: creations answer REGDB_E_CLASSNOTREG at
// once, the connection is tried only once.
//
// Thread safety: creations and calls may come from any thread at the same
// time; every call blocks its own thread without running its event loop.
#include "ipc/BusStalls.h"
#include "platform/Activation.h"

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

inline constexpr int kBusCallTimeoutMs = 2000;
inline constexpr int kBusProbeTimeoutMs = 250;

struct TBusCallStatistics {
    std::uint64_t TimedOut = 0; // calls (to services or the bus) that waited the whole timeout
    std::uint64_t Refused = 0;  // calls not sent: their server or the bus was found not answering
    std::uint64_t Probes = 0;   // liveness probes sent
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
    TBusCallStatistics Statistics() const { return {FTimedOut.load(), FRefused.load(), FProbes.load()}; }

private:
    enum class TKind { Session, Address };
    TBusTransport(TKind AKind, QString AAddress, int ATimeoutMs);

    // The connection, made on first use; empty when there is no bus.
    std::optional<QDBusConnection> Connection();
    // AWaitIsHang: a timeout means the bus does not answer (not so for a
    // service the bus is starting).
    HRESULT BusDaemonCall(const QDBusConnection& ABus, const QString& AMember, const QList<QVariant>& AArgs,
                          QList<QVariant>& AReply, bool AWaitIsHang = true);
    HRESULT StartService(const QDBusConnection& ABus, const QString& ABusName);
    // The unique name that owns ABusName; empty, with S_OK, when none does.
    HRESULT OwnerOf(const QDBusConnection& ABus, const QString& ABusName, QString& AOwner);
    // Whether a call to ABusName during AAction may leave (BusStalls.h);
    // AOwner receives the name's owner.
    HRESULT Admit(const QDBusConnection& ABus, const QString& ABusName, std::uint64_t AAction, QString& AOwner);
    bool Probe(const QDBusConnection& ABus, const QString& AOwner);
    void NoteTimeout(const QDBusConnection& ABus, const QString& ABusName, QString AOwner, std::uint64_t AAction);
    HRESULT Refuse();

    const TKind FKind;
    const QString FAddress;
    const QString FConnectionName;
    const int FTimeoutMs;

    std::mutex FMutex;
    bool FTried = false;
    std::optional<QDBusConnection> FConnection;
    TBusStalls FStalls;

    std::atomic<std::uint64_t> FTimedOut{0};
    std::atomic<std::uint64_t> FRefused{0};
    std::atomic<std::uint64_t> FProbes{0};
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
