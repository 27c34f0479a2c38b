// The log service's clients: one identifier per client, how lines name them,
// and the bound on what a flood can make it keep.
#include "LogClients.h"

#include <gtest/gtest.h>

namespace {

TEST(LogClientsTest, OneIdentifierPerClient)
{
    TLogClients clients;
    const std::int32_t first = clients.Register(":1.5", "ZM_Tasks");
    EXPECT_GT(first, 0);
    EXPECT_EQ(clients.Register(":1.5", "ZM_Tasks"), first);
    const std::int32_t second = clients.Register(":1.6", "Other");
    EXPECT_NE(second, first);
    EXPECT_EQ(clients.NameOf(":1.5"), QStringLiteral("ZM_Tasks#%1").arg(first));
    EXPECT_EQ(clients.NameOf(":1.9"), ":1.9");
    clients.Forget(":1.5");
    EXPECT_EQ(clients.NameOf(":1.5"), ":1.5");
}

TEST(LogClientsTest, FullTableDropsTheOldest)
{
    TLogClients clients;
    for (int i = 0; i <= TLogClients::kMaxClients; ++i) clients.Register(QStringLiteral(":1.%1").arg(i), "c");
    EXPECT_EQ(clients.Count(), TLogClients::kMaxClients);
    EXPECT_EQ(clients.NameOf(":1.0"), ":1.0");
    EXPECT_TRUE(clients.NameOf(QStringLiteral(":1.%1").arg(TLogClients::kMaxClients)).startsWith("c#"));
}

} // namespace
