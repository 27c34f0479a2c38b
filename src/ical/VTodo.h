#pragma once
// One VTODO kept whole, so that what ZM_Tasks does not show (alarms,
// recurrence, categories, other programs' X- properties) goes back out as it
// came: its content lines from BEGIN:VTODO to END:VTODO, unfolded, nested
// components included, and the VTIMEZONE components its TZIDs name when they
// came with it.
#include "ical/ContentLines.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

struct TVTodo {
    TContentLines Lines;
    std::vector<TContentLines> Zones;

    bool Empty() const { return Lines.empty(); }
    bool operator==(const TVTodo&) const = default;
};

// Its UID as it stands (the first UID line of the VTODO itself); empty when it has none.
std::string UidOf(const TVTodo& ATodo);
// A new UID: an RFC 4122 random (version 4) UUID in lower case.
std::string NewUid();
// The 16 bytes of a UUID (version and variant set) in its 8-4-4-4-12 text form.
using TUuidBytes = std::array<std::uint8_t, 16>;
std::string UuidText(const TUuidBytes& ABytes);
// The bytes of a UID in UuidText's form (lower case, 8-4-4-4-12), so that
// UuidText gives the same text back; none for any other UID.
std::optional<TUuidBytes> UuidBytes(std::string_view AUid);
