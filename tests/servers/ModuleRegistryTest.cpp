// The core's registered modules: registering again, clients that leave and
// the bound on what a flood can make it keep.
#include "ModuleRegistry.h"

#include "platform/Activation.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleRegistryTest, RegisteringAgainRenamesAndCounts)
{
    TModuleRegistry registry;
    EXPECT_EQ(registry.Register(":1.5", 0, "ZM_Tasks"), S_OK);
    EXPECT_EQ(registry.Register(":1.6", 0, "Other"), S_OK);
    // The same client and number as the first call, so the entry is renamed in its place and its
    // count becomes 2. The other client's equal number 0 is a separate entry.
    EXPECT_EQ(registry.Register(":1.5", 0, "ZM_Tasks2"), S_OK);
    ASSERT_EQ(registry.Modules().size(), 2);
    EXPECT_EQ(registry.Modules()[0].Name, "ZM_Tasks2");
    EXPECT_EQ(registry.Modules()[0].Registrations, 2);

    registry.Forget(":1.5");
    ASSERT_EQ(registry.Modules().size(), 1);
    EXPECT_EQ(registry.Modules()[0].Client, ":1.6");
}

TEST(ModuleRegistryTest, FullRegistryRefusesNewModulesOnly)
{
    TModuleRegistry registry;
    // One client fills the registry by itself, as each new number makes a new module.
    for (int i = 0; i < TModuleRegistry::kMaxModules; ++i) ASSERT_EQ(registry.Register(":1.7", i, "m"), S_OK);
    EXPECT_EQ(registry.Register(":1.7", -1, "one too many"), E_OUTOFMEMORY);
    // Number 3 is already registered and needs no room, so it is accepted although the registry is
    // full.
    EXPECT_EQ(registry.Register(":1.7", 3, "known"), S_OK);
    EXPECT_EQ(registry.Modules().size(), TModuleRegistry::kMaxModules);
}

} // namespace
