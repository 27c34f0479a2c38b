#include "CoreServices.h"

#include "ArgumentChecks.h"
#include "ipc/BusWire.h"
#include "platform/Activation.h"

#include <QDBusMessage>

#include <iterator>

namespace {

constexpr GUID kClassConfig = GUID::Parse("{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}");
constexpr GUID kClassInfo = GUID::Parse("{D996B673-A148-4647-BBB6-1EEA8CA3A90A}");
constexpr GUID kClassWork = GUID::Parse("{7BC91E1E-FAF1-4929-B66E-464B00498A31}");
const QString kTypeLibId = QStringLiteral("{D0B9FDBE-3D5A-46E2-ADD2-1541630890DE}");
const QString kTypeLibVersion = QStringLiteral("0.1");

struct TEarlyBound {
    const char* Name;
    const char* Iid;
};
constexpr TEarlyBound kServiceCommon{"ZM.Core.IService_Common", "{676B4259-3028-4D31-995C-17DBF000E4FA}"};
constexpr TEarlyBound kCoreInfo{"ZM.Core.ICore_Info", "{143BA1BB-9025-4602-981D-F8410D635847}"};
constexpr TEarlyBound kCoreConfig{"ZM.Core.ICore_Config", "{CB8C67C3-30E5-41FA-846D-78F93654B3B4}"};
constexpr TEarlyBound kCoreWork{"ZM.Core.ICore_Work", "{CBFE3A56-D412-421B-AAD7-FDEF2C0DF3EF}"};

// In the order of kCoreServices.
constexpr std::string_view kServiceNames[] = {"Config", "Info", "Work"};

QList<TEarlyBound> EarlyBoundOf(TCoreService AService)
{
    switch (AService) {
    case TCoreService::Config: return {kCoreConfig, kCoreInfo, kServiceCommon};
    case TCoreService::Info: return {kCoreInfo, kServiceCommon};
    case TCoreService::Work: return {kCoreWork, kCoreInfo, kServiceCommon};
    }
    return {};
}

TBusMethod RegisterModuleMethod(TModuleRegistry* ARegistry)
{
    TBusMethod method{QStringLiteral("RegisterModule"),
                      {{QStringLiteral("AId"), QStringLiteral("i")}, {QStringLiteral("AName"), QStringLiteral("s")}},
                      {{QStringLiteral("status"), QStringLiteral("i")}},
                      {}};
    if (ARegistry)
        method.Handler = [ARegistry](const QDBusMessage& ACall) {
            const QString name = ACall.arguments().at(1).toString();
            if (auto refused = CheckName(name)) return *refused;
            return TBusAnswer::Reply({ARegistry->Register(ACall.service(), ACall.arguments().at(0).toInt(), name)});
        };
    return method;
}

TBusInterface EarlyBoundInterface(const TEarlyBound& AInterface, TModuleRegistry* ARegistry)
{
    return {QLatin1String(AInterface.Name),
            {RegisterModuleMethod(ARegistry)},
            {{QStringLiteral("ZM.TypeLib.Id"), kTypeLibId},
             {QStringLiteral("ZM.TypeLib.Version"), kTypeLibVersion},
             {QStringLiteral("ZM.Interface.Id"), QLatin1String(AInterface.Iid)}}};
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
    for (std::size_t start = 0; start <= AList.size();) {
        std::size_t end = AList.find(',', start);
        if (end == std::string_view::npos) end = AList.size();
        const std::string_view name = AList.substr(start, end - start);
        bool known = false;
        for (std::size_t i = 0; i < std::size(kCoreServices); ++i)
            if (name == kServiceNames[i]) {
                if (named[i]) return std::nullopt;
                named[i] = known = true;
            }
        if (!known) return std::nullopt;
        start = end + 1;
    }
    std::vector<TCoreService> services;
    for (std::size_t i = 0; i < std::size(kCoreServices); ++i)
        if (named[i]) services.push_back(kCoreServices[i]);
    return services;
}

std::string CoreBusName(TCoreService AService)
{
    switch (AService) {
    case TCoreService::Config: return ClassIdToBusName(kClassConfig);
    case TCoreService::Info: return ClassIdToBusName(kClassInfo);
    case TCoreService::Work: return ClassIdToBusName(kClassWork);
    }
    return {};
}

QList<TBusInterface> CoreInterfaces(TCoreService AService, TModuleRegistry& ARegistry)
{
    QList<TBusInterface> interfaces;
    for (const TEarlyBound& earlyBound : EarlyBoundOf(AService))
        interfaces.push_back(EarlyBoundInterface(earlyBound, &ARegistry));
    interfaces.push_back(AutomationInterface(ARegistry));
    return interfaces;
}

QList<TBusInterface> CoreTypeLibraryInterfaces()
{
    QList<TBusInterface> interfaces;
    for (const TEarlyBound& earlyBound : {kServiceCommon, kCoreInfo, kCoreConfig, kCoreWork})
        interfaces.push_back(EarlyBoundInterface(earlyBound, nullptr));
    return interfaces;
}
