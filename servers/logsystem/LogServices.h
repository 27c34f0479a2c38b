#pragma once
// The log service's Info, Config and Work services as objects on the bus,
// each offering the late-bound "ZM.Automation" interface:
//   all three: RegisterClient(i AId, s AName) -> i AId   (writes back the
//              identifier the service keeps for the client), Ping()
//   Work:      ToLog(i AType, i AGroup, s AText)          (one line in the log)
#include "BusService.h"
#include "LogClients.h"
#include "RotatingLog.h"

#include <QList>
#include <QString>

#include <string>

enum class TLogService { Info, Config, Work };
inline constexpr TLogService kLogServices[] = {TLogService::Info, TLogService::Config, TLogService::Work};

// The ProgID of the service, which is its bus name.
std::string LogServiceBusName(TLogService AService);
QList<TBusInterface> LogServiceInterfaces(TLogService AService, TLogClients& AClients, TRotatingLog& ALog);

// One line of the log: local time, the client, type, group and the text on one line.
QString LogLine(const QString& AClient, std::int32_t AType, std::int32_t AGroup, const QString& AText);
