#pragma once
// Name tables shared by the modules: the modes of the log service, Boolean and
// yes/no texts, sides, operating systems, months and weekdays.
#include "log/NameTable.h"

#include <cstdint>

// Modes of the log service; bit n of a set of services stands for mode n.
enum TLogServiceMode : std::uint8_t { smUnknown, smInfo, smConfig, smWork };
inline constexpr auto ModeNames = NameTable(u"Неизвестно", u"Информация", u"Конфигурирования", u"Рабочий");
static_assert(ModeNames.Count() == smWork + 1);

// Further shared name tables -------------------------------------------------------

inline constexpr auto BoolNames = NameTable(u"false", u"true");
inline constexpr auto BoolNamesCap = NameTable(u"False", u"True");
inline constexpr auto YesNoNames = NameTable(u"нет", u"да");
inline constexpr auto SideNames = NameTable(u"левый ближний", u"левый дальний", u"правый дальний", u"правый ближний");
inline constexpr auto SideCodes = NameTable(u"LB", u"LD", u"PD", u"PB");
// Index 0 of the next tables is the unknown entry.
inline constexpr auto OSNames = NameTable(u"неизвестно", u"Windows 95", u"Windows 98", u"Windows ME", u"Windows NT3",
                                          u"Windows NT4", u"Windows 2000", u"Windows XP", u"Windows 2003");
inline constexpr auto MonthNamesRus =
    NameTable(u"неизвестен", u"январь", u"февраль", u"март", u"апрель", u"май", u"июнь", u"июль", u"август",
              u"сентябрь", u"октябрь", u"ноябрь", u"декабрь");
inline constexpr auto MonthNamesEng =
    NameTable(u"none", u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August",
              u"September", u"October", u"November", u"December");
// Weekday 1 is Sunday.
inline constexpr auto WeekDayNamesRus = NameTable(u"неизвестно", u"воскресенье", u"понедельник", u"вторник",
                                                  u"среда", u"четверг", u"пятница", u"суббота");
inline constexpr auto WeekDayNamesEng =
    NameTable(u"none", u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday");
