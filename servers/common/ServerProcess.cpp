/*
 * Runs a server on the bus until a stop signal arrives or the bus goes away, and reports clients
 * that leave. ServeUntilStopped takes a connection such as ServerBus opens, sets up signal
 * handling, registers the objects, claims their names and runs the event loop, returning 1 as soon
 * as a step fails. The signal notifier and the bus timer both end that loop through quit().
 * TClientDepartures works separately, from the bus daemon's signals.
 */
#include "ServerProcess.h"

#include "ipc/BusTransport.h"
#include "ipc/BusWire.h"
#include "platform/SignalPipe.h"

#include <QDBusMessage>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

namespace {

// SIGTERM and SIGINT become a quit of the event loop, so the process ends
// through its normal exit path.
std::unique_ptr<QSocketNotifier> QuitOnStopSignals(QCoreApplication& AApp, TSignalPipe& APipe)
{
    auto notifier = std::make_unique<QSocketNotifier>(APipe.ReadFd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &AApp, [&AApp, &APipe] {
        APipe.Take();
        AApp.quit();
    });
    return notifier;
}

// A private bus of tests or of ./run ends with its session: the server ends too.
void QuitWhenBusGoesAway(QCoreApplication& AApp, const QDBusConnection& ABus)
{
    auto* timer = new QTimer(&AApp);
    // Polled twice a second, so the process may outlive its bus by about half a second. The lambda
    // holds its own copy of the connection.
    QObject::connect(timer, &QTimer::timeout, &AApp, [&AApp, ABus] {
        if (!ABus.isConnected()) AApp.quit();
    });
    timer->start(500);
}

// True when this process became the name's owner; a name another process
// owns is not waited for.
bool TakeName(const QDBusConnection& ABus, const std::string& ABusName)
{
    constexpr uint kDoNotQueue = 4;
    constexpr uint kPrimaryOwner = 1;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request.setArguments({QString::fromStdString(ABusName), QVariant::fromValue(kDoNotQueue)});
    const QDBusMessage reply = ABus.call(request, QDBus::Block, kBusCallTimeoutMs);
    // RequestName answers 1 to a new owner, 3 when another connection has the name and 4 when this
    // one already owns it, so a name listed twice in AServed fails too. An error or a timeout also
    // counts as not taken.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toUInt() == kPrimaryOwner;
}

} // namespace

QDBusConnection ServerBus()
{
    // A bus daemon that starts a service sets this variable to its own address, so the server
    // joins the bus that asked for it.
    const QString starter = qEnvironmentVariable("DBUS_STARTER_ADDRESS");
    if (!starter.isEmpty()) return QDBusConnection::connectToBus(starter, QStringLiteral("zm-server"));
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("zm-server"));
}

int ServeUntilStopped(QCoreApplication& AApp, QDBusConnection ABus, const QList<TServedName>& AServed)
{
    const QByteArray program = QCoreApplication::applicationName().toLocal8Bit();
    if (!ABus.isConnected()) {
        std::fprintf(stderr, "%s: no session bus: %s\n", program.constData(),
                     qPrintable(ABus.lastError().message()));
        return 1;
    }
    std::optional<TSignalPipe> stopSignals;
    try {
        stopSignals.emplace(std::initializer_list<int>{SIGTERM, SIGINT});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: cannot handle stop signals: %s\n", program.constData(), error.what());
        return 1;
    }
    // Declared after stopSignals and so destroyed before it, because the notifier watches the
    // pipe's descriptor.
    const std::unique_ptr<QSocketNotifier> stopNotifier = QuitOnStopSignals(AApp, *stopSignals);
    // Objects come before names: once a name is owned, calls to it can arrive and must find their
    // object.
    for (const TServedName& served : AServed)
        if (!ABus.registerVirtualObject(BusObjectPath(served.BusName), served.Service)) {
            std::fprintf(stderr, "%s: cannot register the object of %s\n", program.constData(), served.BusName.c_str());
            return 1;
        }
    for (const TServedName& served : AServed)
        if (!TakeName(ABus, served.BusName)) {
            std::fprintf(stderr, "%s: the name %s is taken\n", program.constData(), served.BusName.c_str());
            return 1;
        }
    QuitWhenBusGoesAway(AApp, ABus);
    return AApp.exec() == 0 ? 0 : 1;
}

TClientDepartures::TClientDepartures(QDBusConnection ABus, std::function<void(const QString&)> AOnDeparture)
    : FOnDeparture(std::move(AOnDeparture))
{
    ABus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(NameOwnerChanged(QString, QString, QString)));
}

void TClientDepartures::NameOwnerChanged(const QString& AName, const QString&, const QString& ANewOwner)
{
    // Unique connection names start with a colon, and an empty new owner means the connection is
    // gone: ":1.42" with no new owner is reported, a released well-known name is not.
    if (AName.startsWith(u':') && ANewOwner.isEmpty()) FOnDeparture(AName);
}
