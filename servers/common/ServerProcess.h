#pragma once
// The life of a server process: the bus it answers on, its objects under the
// names it owns, and a clean end on SIGTERM, SIGINT or when the bus goes away.
#include "BusService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

struct TServedName {
    std::string BusName;   // the object lies at BusObjectPath(BusName)
    TBusService* Service;  // not owned
};

// The bus that started this process (D-Bus activation), else the session bus.
QDBusConnection ServerBus();

// Registers every object, then takes every name (never queued for one that
// another process owns), and runs AApp until a stop signal or until the bus
// goes away. Answers the exit code: 0 after a stop, 1 without a bus or when
// a name is taken; the reason goes to stderr.
int ServeUntilStopped(QCoreApplication& AApp, QDBusConnection ABus, const QList<TServedName>& AServed);

// Tells of each client (unique name) that leaves the bus, so a server drops
// what it keeps for that client.
class TClientDepartures : public QObject {
    Q_OBJECT
public:
    TClientDepartures(QDBusConnection ABus, std::function<void(const QString& AClient)> AOnDeparture);

private slots:
    void NameOwnerChanged(const QString& AName, const QString& AOldOwner, const QString& ANewOwner);

private:
    std::function<void(const QString&)> FOnDeparture;
};
