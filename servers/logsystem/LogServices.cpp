/*
 * Describes the log service's bus objects and turns each accepted ToLog call into a line of the
 * log. Such a call has its text checked, its sender named through TLogClients, and the result of
 * LogLine appended to the TRotatingLog. The handlers keep references to the client list and the
 * log, so both must outlive the interfaces.
 */
#include "LogServices.h"

#include "ArgumentChecks.h"

#include <QDBusMessage>

#include <cstdio>
#include <ctime>

namespace {

TBusMethod RegisterClientMethod(TLogClients& AClients)
{
    return {QStringLiteral("RegisterClient"),
            {{QStringLiteral("AId"), QStringLiteral("i")}, {QStringLiteral("AName"), QStringLiteral("s")}},
            {{QStringLiteral("AId"), QStringLiteral("i")}},
            [&AClients](const QDBusMessage& ACall) {
                const QString name = ACall.arguments().at(1).toString();
                if (auto refused = CheckName(name)) return *refused;
                // The caller's own AId is not read; the reply carries the identifier kept for its
                // bus name.
                return TBusAnswer::Reply({AClients.Register(ACall.service(), name)});
            }};
}

TBusMethod ToLogMethod(const TLogClients& AClients, TRotatingLog& ALog)
{
    return {QStringLiteral("ToLog"),
            {{QStringLiteral("AType"), QStringLiteral("i")},
             {QStringLiteral("AGroup"), QStringLiteral("i")},
             {QStringLiteral("AText"), QStringLiteral("s")}},
            {},
            [&AClients, &ALog](const QDBusMessage& ACall) {
                const QList<QVariant> args = ACall.arguments();
                const QString text = args.at(2).toString();
                if (auto refused = CheckText(text)) return *refused;
                const QString line = LogLine(AClients.NameOf(ACall.service()), args.at(0).toInt(), args.at(1).toInt(), text);
                // A failed write becomes an error reply, so a plain reply tells the caller that
                // Append succeeded.
                if (!ALog.Append(line))
                    return TBusAnswer::Error(QStringLiteral("org.freedesktop.DBus.Error.IOError"),
                                             QStringLiteral("cannot write %1").arg(ALog.Path()));
                return TBusAnswer::Reply();
            }};
}

} // namespace

std::string LogServiceBusName(TLogService AService)
{
    switch (AService) {
    case TLogService::Info: return "OML_LogSystem.Service_Info";
    case TLogService::Config: return "OML_LogSystem.Service_Config";
    case TLogService::Work: return "OML_LogSystem.Service_Work";
    }
    return {};
}

QList<TBusInterface> LogServiceInterfaces(TLogService AService, TLogClients& AClients, TRotatingLog& ALog)
{
    TBusInterface automation{QStringLiteral("ZM.Automation"), {RegisterClientMethod(AClients)}, {}};
    // Only Work takes lines, but a client that registered through another service sharing AClients
    // is named in them too.
    if (AService == TLogService::Work) automation.Methods.push_back(ToLogMethod(AClients, ALog));
    automation.Methods.push_back(
        {QStringLiteral("Ping"), {}, {}, [](const QDBusMessage&) { return TBusAnswer::Reply(); }});
    return {automation};
}

QString LogLine(const QString& AClient, std::int32_t AType, std::int32_t AGroup, const QString& AText)
{
    // The C library's local time: QDateTime's conversion costs more than the
    // rest of the line.
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    localtime_r(&now.tv_sec, &local);
    char head[64];
    // tm counts years from 1900 and months from 0, hence the additions. Milliseconds are cut, not
    // rounded: 45999999 ns gives .045. With a four-digit year the text is 24 characters, well
    // within head.
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03ld ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec / 1000000);
    // AText is joined after arg() has run, so a "%1" inside it stays as text.
    return QLatin1String(head) + AClient + QStringLiteral(" type %1 group %2: ").arg(AType).arg(AGroup) +
           OneLine(AText);
}
