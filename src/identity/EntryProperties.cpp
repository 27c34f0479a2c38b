/*
 * Reads and sets a property among content lines through LinesNamed, which gives the indexes of the
 * matching lines. Reading takes the first one, and setting writes there and erases the rest, so at
 * most one line of the name remains.
 */
#include "identity/EntryProperties.h"

#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"

#include <algorithm>

namespace {

// The lines holding property AName directly, first to last.
std::vector<std::size_t> LinesNamed(const TContentLines& ALines, std::string_view AName)
{
    std::vector<std::size_t> found;
    for (const TComponentPart& part : PartsOf(ALines, 0, ALines.size()))
        if (!part.IsComponent() && HasName(ALines[part.First], AName)) found.push_back(part.First);
    return found;
}

} // namespace

std::optional<std::string> PropertyIn(const TContentLines& ALines, std::string_view AName)
{
    const std::vector<std::size_t> found = LinesNamed(ALines, AName);
    if (found.empty()) return std::nullopt;
    return XPropertyValue(ALines[found.front()]);
}

bool SetPropertyIn(TContentLines& ALines, std::string_view AName, const std::optional<std::string>& AValue)
{
    std::vector<std::size_t> found = LinesNamed(ALines, AName);
    const std::optional<std::string> line =
        AValue ? std::optional(XPropertyLine(AName, *AValue)) : std::nullopt;
    if (found.empty()) {
        if (!line) return false;
        ALines.push_back(*line);
        return true;
    }
    // Dropping duplicates counts as a change even when the first line already holds the value.
    bool changed = found.size() > 1;
    if (line) {
        changed = changed || ALines[found.front()] != *line;
        ALines[found.front()] = *line;
        found.erase(found.begin());
    } else {
        changed = true;
    }
    // Erased from the highest index down: with 5 and 7 to go, erasing 5 first would move 7 to 6.
    std::ranges::sort(found, std::greater<>());
    for (const std::size_t index : found) ALines.erase(ALines.begin() + static_cast<std::ptrdiff_t>(index));
    return changed;
}
