#pragma once
// The core's three services, Config, Info and Work, as objects on the bus.
// Each offers the late-bound "ZM.Automation" interface and the early-bound
// interfaces of its class:
//   Config: ZM.Core.ICore_Config, ZM.Core.ICore_Info, ZM.Core.IService_Common
//   Info:   ZM.Core.ICore_Info, ZM.Core.IService_Common
//   Work:   ZM.Core.ICore_Work, ZM.Core.ICore_Info, ZM.Core.IService_Common
// Every one of them has RegisterModule(i AId, s AName) -> i status, a
// non-negative status on success; ZM.Automation adds ListModules and Ping.
#include "BusService.h"
#include "ModuleRegistry.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TCoreService { Config, Info, Work };
inline constexpr TCoreService kCoreServices[] = {TCoreService::Config, TCoreService::Info, TCoreService::Work};

// The services named in AList, comma-separated ("Config,Info"), in the order
// of kCoreServices; none for an empty list, an unknown or a repeated name.
std::optional<std::vector<TCoreService>> ParseCoreServices(std::string_view AList);

// The bus name of the service's class identifier (CoCore_Config ...).
std::string CoreBusName(TCoreService AService);
// Every interface the service's object offers, its calls going to ARegistry.
QList<TBusInterface> CoreInterfaces(TCoreService AService, TModuleRegistry& ARegistry);
// The four early-bound interfaces, as the shipped description lists them.
QList<TBusInterface> CoreTypeLibraryInterfaces();
