#pragma once
// Later state kept as X- properties among an entry's other lines: found and
// set by name (without regard to case), among the lines that lie directly in
// the entry, never inside a component kept there.
#include "ical/ContentLines.h"

#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> PropertyIn(const TContentLines& ALines, std::string_view AName);
// Replaces the first line of the property (and drops the others) with
// AValue, appends it when there is none, removes it for nullopt. False when
// nothing changed.
bool SetPropertyIn(TContentLines& ALines, std::string_view AName, const std::optional<std::string>& AValue);
