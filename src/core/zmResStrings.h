#pragma once
// The program's string table: texts known by number, as the module system's
// programs share them.
#include <cstdint>
#include <string_view>

enum TZMResString : std::uint16_t {
    rsCoreConnectionNotInitialised = 65288,
    rsCoreConnectionInitialised = 65289,
    rsCoreConnectionInit = 65290,
};

// The text of entry AId; empty for a number the table does not hold.
std::u16string_view LoadResString(std::uint16_t AId);
