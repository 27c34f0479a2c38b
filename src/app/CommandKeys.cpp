/*
 * Joins list keys and shortcuts with commas.
 */
#include "CommandKeys.h"

#include <string_view>

std::string ShownKeys(const TCommandKeys& AKeys)
{
    std::string shown = AKeys.ListKeys;
    for (std::string_view rest = AKeys.Shortcuts; !rest.empty();) {
        const std::size_t end = rest.find("; ");
        if (!shown.empty()) shown += ", ";
        shown += rest.substr(0, end);
        // After the last part the rest becomes empty, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    return shown;
}
