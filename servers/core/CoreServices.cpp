/*
 * Builds the bus description of the core's services: which interfaces each object offers, and the
 * handlers that carry calls into a TModuleRegistry. CoreInterfaces joins the early-bound
 * interfaces of one service with the late-bound one, and their RegisterModule methods all lead to
 * the same registry. CoreTypeLibraryInterfaces builds the early-bound part without handlers, for
 * description alone. The handlers hold the registry by pointer or reference, so it must outlive
 * the interfaces.
 */
#include "CoreServices.h"

#include "ArgumentChecks.h"
#include "coretlb/CoreTypeLibrary.h"
#include "ipc/BusWire.h"
#include "platform/Activation.h"

#include <QDBusMessage>

#include <iterator>
#include <string_view>

namespace {

const QString kTypeLibId = QString::fromStdString(kCoreTypeLibrary.LibId.ToString());
const QString kTypeLibVersion =
    QStringLiteral("%1.%2").arg(kCoreTypeLibrary.MajorVersion).arg(kCoreTypeLibrary.MinorVersion);

// ClassOf indexes kCoreClasses by enum value, so a reordered table would give a service another's
// class identifier and bus name; this stops the build instead.
static_assert(std::string_view(kCoreClasses[0].Service) == "Config" &&
                  std::string_view(kCoreClasses[1].Service) == "Info" &&
                  std::string_view(kCoreClasses[2].Service) == "Work",
              "kCoreClasses follows the order of TCoreService");

const TCoreClassId& ClassOf(TCoreService AService)
{
    return kCoreClasses[static_cast<std::size_t>(AService)];
}

QList<TCoreInterfaceId> EarlyBoundOf(TCoreService AService)
{
    switch (AService) {
    case TCoreService::Config: return {kICore_Config, kICore_Info, kIService_Common};
    case TCoreService::Info: return {kICore_Info, kIService_Common};
    case TCoreService::Work: return {kICore_Work, kICore_Info, kIService_Common};
    }
    // Reached only for a value outside the enumerators, since each of the three returns above.
    return {};
}

TBusMethod RegisterModuleMethod(TModuleRegistry* ARegistry)
{
    TBusMethod method{QStringLiteral("RegisterModule"),
                      {{QStringLiteral("AId"), QStringLiteral("i")}, {QStringLiteral("AName"), QStringLiteral("s")}},
                      {{QStringLiteral("status"), QStringLiteral("i")}},
                      {}};
    // Without a registry the method keeps an empty handler, which is enough to describe it but not
    // to answer calls.
    if (ARegistry)
        method.Handler = [ARegistry](const QDBusMessage& ACall) {
            const QString name = ACall.arguments().at(1).toString();
            if (auto refused = CheckName(name)) return *refused;
            // The sender's unique bus name is stored as the client, so Forget can match it when
            // that client leaves.
            return TBusAnswer::Reply({ARegistry->Register(ACall.service(), ACall.arguments().at(0).toInt(), name)});
        };
    return method;
}

TBusInterface EarlyBoundInterface(const TCoreInterfaceId& AInterface, TModuleRegistry* ARegistry)
{
    return {QLatin1String(AInterface.RemoteName),
            {RegisterModuleMethod(ARegistry)},
            {{QStringLiteral("ZM.TypeLib.Id"), kTypeLibId},
             {QStringLiteral("ZM.TypeLib.Version"), kTypeLibVersion},
             {QStringLiteral("ZM.Interface.Id"), QString::fromStdString(AInterface.Iid.ToString())}}};
}

TBusInterface AutomationInterface(TModuleRegistry& ARegistry)
{
    TBusMethod list{QStringLiteral("ListModules"),
                    {},
                    {{QStringLiteral("modules"), QStringLiteral("a(issi)")}},
                    [&ARegistry](const QDBusMessage&) {
                        return TBusAnswer::Reply({QVariant::fromValue(ARegistry.Modules())});
                    }};
    TBusMethod ping{QStringLiteral("Ping"), {}, {}, [](const QDBusMessage&) { return TBusAnswer::Reply(); }};
    return {QLatin1String(kBusAutomationInterface), {RegisterModuleMethod(&ARegistry), list, ping}, {}};
}

} // namespace

std::optional<std::vector<TCoreService>> ParseCoreServices(std::string_view AList)
{
    bool named[std::size(kCoreServices)] = {};
    // The <= makes an empty piece count as a name, so "" and "Config," are refused: after "Config"
    // start is 7, equal to the size, and the empty rest matches no service. "Info,Config" ends
    // normally, with start at 12, past its size of 11.
    for (std::size_t start = 0; start <= AList.size();) {
        std::size_t end = AList.find(',', start);
        if (end == std::string_view::npos) end = AList.size();
        const std::string_view name = AList.substr(start, end - start);
        bool known = false;
        for (std::size_t i = 0; i < std::size(kCoreServices); ++i)
            if (name == ClassOf(kCoreServices[i]).Service) {
                if (named[i]) return std::nullopt;
                named[i] = known = true;
            }
        if (!known) return std::nullopt;
        start = end + 1;
    }
    std::vector<TCoreService> services;
    // Walking kCoreServices rather than the text fixes the order: "Work,Config" gives Config,
    // Work.
    for (std::size_t i = 0; i < std::size(kCoreServices); ++i)
        if (named[i]) services.push_back(kCoreServices[i]);
    return services;
}

std::string CoreBusName(TCoreService AService)
{
    return ClassIdToBusName(ClassOf(AService).ClassId);
}

QList<TBusInterface> CoreInterfaces(TCoreService AService, TModuleRegistry& ARegistry)
{
    QList<TBusInterface> interfaces;
    for (const TCoreInterfaceId& earlyBound : EarlyBoundOf(AService))
        interfaces.push_back(EarlyBoundInterface(earlyBound, &ARegistry));
    interfaces.push_back(AutomationInterface(ARegistry));
    return interfaces;
}

QList<TBusInterface> CoreTypeLibraryInterfaces()
{
    QList<TBusInterface> interfaces;
    for (const TCoreInterfaceId& earlyBound : kCoreInterfaces)
        interfaces.push_back(EarlyBoundInterface(earlyBound, nullptr));
    return interfaces;
}
