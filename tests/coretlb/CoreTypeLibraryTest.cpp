// The core's identifier table: a slip of one digit would make a client and
// the server miss each other, so every identifier is distinct and every
// remote name is one the bus accepts.
#include "coretlb/CoreTypeLibrary.h"

#include "platform/Activation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CoreTypeLibraryTest, IdentifiersAreDistinct)
{
    std::set<std::string> ids{kCoreTypeLibrary.LibId.ToString()};
    for (const TCoreInterfaceId& interface : kCoreInterfaces)
        EXPECT_TRUE(ids.insert(interface.Iid.ToString()).second) << interface.RemoteName;
    for (const TCoreClassId& coreClass : kCoreClasses)
        EXPECT_TRUE(ids.insert(coreClass.ClassId.ToString()).second) << coreClass.Service;
}

TEST(CoreTypeLibraryTest, RemoteNamesAreDistinctBusInterfaceNames)
{
    std::set<std::string> names;
    for (const TCoreInterfaceId& interface : kCoreInterfaces) {
        const std::string name = interface.RemoteName;
        EXPECT_TRUE(IsValidBusName(name) && name.find('-') == std::string::npos) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

} // namespace
