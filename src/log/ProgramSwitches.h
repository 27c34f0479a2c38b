/*
 * Ties each switch's ordinal to its typed text, so index psDebug reads "DEBUG"; both lists must
 * keep one order, as the assertion compares only their lengths.
 */
#pragma once
// The program's command-line switches and their names as typed.
#include "log/NameTable.h"

#include <cstdint>

enum TProgramSwitch : std::uint8_t {
    psTest, psDebug, psSilent, psConsole, psInstall, psUninstall, psStart, psStop, psNoSplash, psTeach
};
inline constexpr auto SwitchNames = NameTable(u"TEST", u"DEBUG", u"SILENT", u"CONSOLE", u"INSTALL", u"UNINSTALL",
                                              u"START", u"STOP", u"NOSPLASH", u"TEACH");
static_assert(SwitchNames.Count() == psTeach + 1);
