/*
 * Keeps log clients in registration order, found by a linear search on the bus name.
 */
#include "LogClients.h"

#include <limits>

std::int32_t TLogClients::Register(const QString& AClient, const QString& AName)
{
    for (TClient& client : FClients)
        if (client.BusName == AClient) {
            client.Name = AName;
            return client.Id;
        }
    // New clients go to the back and renaming moves nobody, so the front is the oldest.
    if (FClients.size() >= kMaxClients) FClients.removeFirst();
    // Identifiers start at 1 and wrap to 1, never 0.
    FLastId = FLastId == std::numeric_limits<std::int32_t>::max() ? 1 : FLastId + 1;
    FClients.push_back({AClient, AName, FLastId});
    return FLastId;
}

QString TLogClients::NameOf(const QString& AClient) const
{
    for (const TClient& client : FClients)
        if (client.BusName == AClient) return client.Name + u'#' + QString::number(client.Id);
    return AClient;
}

void TLogClients::Forget(const QString& AClient)
{
    FClients.removeIf([&](const TClient& AEntry) { return AEntry.BusName == AClient; });
}
