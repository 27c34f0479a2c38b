#pragma once
// The log vocabulary: texts and codes of the log enumerations, the interface
// flags of groups, types and marks, and the shared constant name tables.
//
// The tables hold UTF-16 constants. The narrow ("ANSI") form depends on the
// code page in force, which is a run-time setting, so narrow texts are made on
// request through WideToAnsi rather than fixed at compile time; the source
// stays UTF-8 and the bytes always match the code page the files are written in.
#include "platform/AnsiText.h"
#include "platform/LogMessage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An immutable table of texts read by ordinal. An index outside the table
// reads as empty text.
template <std::size_t N>
struct TNameTable {
    std::array<std::u16string_view, N> Items;

    static constexpr std::size_t Count() { return N; }
    constexpr std::u16string_view Wide(std::size_t AIndex) const
    {
        return AIndex < N ? Items[AIndex] : std::u16string_view{};
    }
    // The text in the ANSI code page in force.
    std::string Ansi(std::size_t AIndex) const { return WideToAnsi(Wide(AIndex)); }
};

template <class... T>
constexpr auto NameTable(const T&... AItems)
{
    return TNameTable<sizeof...(T)>{{std::u16string_view(AItems)...}};
}

inline constexpr std::size_t LogTypeMessageCount = ltInformation + 1;
inline constexpr std::size_t LogGroupMessageCount = lgUser + 1;

// TLogTypeMessage --------------------------------------------------------------

inline constexpr auto LogTypeCodes = NameTable(u"N", u"E", u"W", u"I");
inline constexpr auto LogTypeNamesRus = NameTable(u"неизвестно", u"ошибка", u"предупреждение", u"сообщение");
inline constexpr auto LogTypeNamesEng = NameTable(u" none  ", u" error ", u" warn  ", u" info  ");
// The fixed-width label of the text log file.
inline constexpr auto LogTypeFileLabels = NameTable(u" ", u" ERROR   ", u" WARNING ", u" INFO    ");

// Image of a log window line by type; NoImage for none.
inline constexpr int NoImage = -1;
inline constexpr std::array<int, LogTypeMessageCount> LogTypeImages{2, 4, 3, NoImage};
constexpr int LogTypeImage(TLogTypeMessage AType)
{
    return AType < LogTypeImages.size() ? LogTypeImages[AType] : NoImage;
}

// TLogGroupMessage -------------------------------------------------------------

inline constexpr auto LogGroupCodes =
    NameTable(u"Non", u"Net", u"Set", u"Gen", u"DB", u"Key", u"Equ", u"Alg", u"Sys", u"Usr");
inline constexpr auto LogGroupNamesRus =
    NameTable(u"все", u"сеть", u"настройки", u"общее", u"база данных", u"ключ", u"оборудование",
              u"алгоритм", u"система", u"пользователь");
inline constexpr auto LogGroupNamesEng =
    NameTable(u" none     ", u" network  ", u" setup    ", u" general  ", u" database ", u" key      ",
              u" equipment", u" algorithm", u" system   ", u" user     ");

static_assert(LogTypeCodes.Count() == LogTypeMessageCount && LogTypeNamesRus.Count() == LogTypeMessageCount &&
              LogTypeNamesEng.Count() == LogTypeMessageCount && LogTypeFileLabels.Count() == LogTypeMessageCount);
static_assert(LogGroupCodes.Count() == LogGroupMessageCount && LogGroupNamesRus.Count() == LogGroupMessageCount &&
              LogGroupNamesEng.Count() == LogGroupMessageCount);

// Interface flags (ILogNode): powers of two, not ordinals -------------------------

// A mark carried by a log entry for outside users: an index 0..5.
using TLogMark = std::uint8_t;
inline constexpr std::size_t LogMarkCount = 6;

inline constexpr std::array<std::int32_t, LogGroupMessageCount> LogGroupFlags{0, 1, 2, 4, 8, 16, 32, 64, 128, 256};
inline constexpr std::array<std::int32_t, LogTypeMessageCount> LogTypeFlags{0, 1, 2, 4};
inline constexpr std::array<std::int32_t, LogMarkCount> LogMarkFlags{0, 16, 32, 1, 2, 4};

namespace log_detail {
template <std::size_t N>
constexpr std::int32_t FlagOf(const std::array<std::int32_t, N>& AFlags, std::size_t AIndex)
{
    return AIndex < N ? AFlags[AIndex] : 0;
}
template <std::size_t N>
constexpr std::optional<std::size_t> IndexOfFlag(const std::array<std::int32_t, N>& AFlags, std::int32_t AFlag)
{
    for (std::size_t i = 0; i < N; ++i)
        if (AFlags[i] == AFlag) return i;
    return std::nullopt;
}
} // namespace log_detail

// Member -> flag; a value outside the enumeration gives 0.
constexpr std::int32_t LogGroupToFlag(TLogGroupMessage AGroup) { return log_detail::FlagOf(LogGroupFlags, AGroup); }
constexpr std::int32_t LogTypeToFlag(TLogTypeMessage AType) { return log_detail::FlagOf(LogTypeFlags, AType); }
constexpr std::int32_t LogMarkToFlag(TLogMark AMark) { return log_detail::FlagOf(LogMarkFlags, AMark); }

// Flag -> member; none when no member has that flag.
constexpr std::optional<TLogGroupMessage> LogGroupFromFlag(std::int32_t AFlag)
{
    const auto index = log_detail::IndexOfFlag(LogGroupFlags, AFlag);
    return index ? std::optional(static_cast<TLogGroupMessage>(*index)) : std::nullopt;
}
constexpr std::optional<TLogTypeMessage> LogTypeFromFlag(std::int32_t AFlag)
{
    const auto index = log_detail::IndexOfFlag(LogTypeFlags, AFlag);
    return index ? std::optional(static_cast<TLogTypeMessage>(*index)) : std::nullopt;
}
constexpr std::optional<TLogMark> LogMarkFromFlag(std::int32_t AFlag)
{
    const auto index = log_detail::IndexOfFlag(LogMarkFlags, AFlag);
    return index ? std::optional(static_cast<TLogMark>(*index)) : std::nullopt;
}

// Command-line switches -----------------------------------------------------------

enum TProgramSwitch : std::uint8_t {
    psTest, psDebug, psSilent, psConsole, psInstall, psUninstall, psStart, psStop, psNoSplash, psTeach
};
inline constexpr auto SwitchNames = NameTable(u"TEST", u"DEBUG", u"SILENT", u"CONSOLE", u"INSTALL", u"UNINSTALL",
                                              u"START", u"STOP", u"NOSPLASH", u"TEACH");
static_assert(SwitchNames.Count() == psTeach + 1);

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
