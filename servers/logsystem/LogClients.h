#pragma once
// The clients of the log service: who registered under which name. Bounded:
// when full, the oldest registration goes.
#include <QList>
#include <QString>

#include <cstdint>

class TLogClients {
public:
    static constexpr int kMaxClients = 1024;

    // Registers AClient (a unique bus name) under AName and answers the
    // identifier the service keeps for it: the same for every registration
    // of one client, so Info, Config and Work agree.
    std::int32_t Register(const QString& AClient, const QString& AName);
    // How a line names the client: "name#id", or its bus name when it never
    // registered.
    QString NameOf(const QString& AClient) const;
    void Forget(const QString& AClient);
    int Count() const { return static_cast<int>(FClients.size()); }

private:
    struct TClient {
        QString BusName;
        QString Name;
        std::int32_t Id;
    };
    QList<TClient> FClients;
    std::int32_t FLastId = 0;
};
