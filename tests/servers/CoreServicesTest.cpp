// The list of services a core is started with: names in any order come back
// in the core's order; anything else is refused as a whole.
#include "CoreServices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TServices = std::optional<std::vector<TCoreService>>;

TEST(CoreServicesTest, ServiceListsAreReadWholeOrRefused)
{
    using enum TCoreService;
    const std::vector<std::pair<std::string, TServices>> cases = {
        {"Config,Info,Work", std::vector{Config, Info, Work}},
        {"Work,Config", std::vector{Config, Work}},
        {"Info", std::vector{Info}},
        {"", std::nullopt},
        {"Config,", std::nullopt},
        {",Info", std::nullopt},
        {"Config,Config", std::nullopt},
        {"config", std::nullopt},
        {"Config, Info", std::nullopt},
        {"Config;Info", std::nullopt},
        {std::string("Work\0Info", 9), std::nullopt},
    };
    for (const auto& [list, expected] : cases) EXPECT_EQ(ParseCoreServices(list), expected) << '"' << list << '"';
}

} // namespace
