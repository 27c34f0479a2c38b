// zm-core: the module system's core on the session bus. Started on demand by
// D-Bus activation; a person lists the registered modules with --list.
#include "BusService.h"
#include "CoreServices.h"
#include "ServerProcess.h"
#include "ipc/BusTransport.h"
#include "ipc/BusWire.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: zm-core [--services LIST | --list | --names | --interfaces | --help]\n"
    "  (no option)        serve the core's Config, Info and Work services on the session bus\n"
    "  --services LIST    serve only the services named, comma-separated (Config,Info)\n"
    "  --list             print the modules registered with the running core\n"
    "  --names            print the bus names of all three services, one a line\n"
    "  --interfaces       print the D-Bus description of the core's interfaces\n";

int PrintNames()
{
    for (TCoreService service : kCoreServices) std::printf("%s\n", CoreBusName(service).c_str());
    return 0;
}

int PrintInterfaces()
{
    std::fputs(IntrospectionDocument(CoreTypeLibraryInterfaces()).toUtf8().constData(), stdout);
    return 0;
}

// Asks the running core, without starting one, for its modules.
int PrintModules()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "zm-core: no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    // Info's object also lists modules registered through the other services, since Serve hands
    // one registry to all of them.
    const std::string name = CoreBusName(TCoreService::Info);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(name), BusObjectPath(name),
                                                       QLatin1String(kBusAutomationInterface),
                                                       QStringLiteral("ListModules"));
    // Without this the bus could start a core just to answer, and the person would see an empty
    // list instead of learning that none is running.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusCallTimeoutMs);
    // The emptiness test guards front() below, which needs at least one argument.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // This status is taken to mean that no core is there to answer, so it gets a plain
        // message; other failures show the text of the bus error.
        if (StatusOfBusError(reply.errorName()) == REGDB_E_CLASSNOTREG)
            std::fprintf(stderr, "zm-core: the core is not running on this session bus\n");
        else
            std::fprintf(stderr, "zm-core: the core does not answer: %s\n", qPrintable(reply.errorMessage()));
        return 1;
    }
    // The list arrives as a packed QDBusArgument; the cast unpacks each struct through operator>>
    // for TRegisteredModule.
    const auto modules = qdbus_cast<QList<TRegisteredModule>>(reply.arguments().front());
    if (modules.isEmpty()) std::printf("No module is registered with the core.\n");
    for (const TRegisteredModule& module : modules)
        std::printf("%d\t%s\t(client %s, registered %d time%s)\n", module.Id, qPrintable(module.Name),
                    qPrintable(module.Client), module.Registrations, module.Registrations == 1 ? "" : "s");
    return 0;
}

// Builds one bus object per requested service, all around one registry, and returns the exit code
// of ServeUntilStopped. Locals are destroyed in reverse order, so the registry, declared first,
// outlives the departure callback and the handlers that refer to it.
int Serve(QCoreApplication& AApp, const std::vector<TCoreService>& AServices)
{
    TModuleRegistry registry;
    const QDBusConnection bus = ServerBus();
    TClientDepartures departures(bus, [&registry](const QString& AClient) { registry.Forget(AClient); });
    // Held by pointer so that the addresses put into served stay valid while the vector grows.
    std::vector<std::unique_ptr<TBusService>> services;
    QList<TServedName> served;
    for (TCoreService service : AServices) {
        services.push_back(std::make_unique<TBusService>(CoreInterfaces(service, registry)));
        served.push_back({CoreBusName(service), services.back().get()});
    }
    return ServeUntilStopped(AApp, bus, served);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zm-core"));
    // Must come before Serve: QtDBus can send the list in a ListModules reply only once its type
    // is registered.
    RegisterModuleBusTypes();
    if (argc == 1) return Serve(app, {std::begin(kCoreServices), std::end(kCoreServices)});
    const char* option = argv[1];
    // A list that does not parse falls through: with argc at 3 no later option matches, so the
    // usage goes to stderr and the exit code is 2.
    if (argc == 3 && std::strcmp(option, "--services") == 0)
        if (const auto services = ParseCoreServices(argv[2])) return Serve(app, *services);
    if (argc == 2 && std::strcmp(option, "--list") == 0) return PrintModules();
    if (argc == 2 && std::strcmp(option, "--names") == 0) return PrintNames();
    if (argc == 2 && std::strcmp(option, "--interfaces") == 0) return PrintInterfaces();
    const bool help = argc == 2 && std::strcmp(option, "--help") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
}
