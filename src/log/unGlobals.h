#pragma once
// The log vocabulary: texts and codes of the log enumerations and the interface
// flags of groups, types and marks. The program's switches and the other shared
// name tables have headers of their own, included here so that this unit still
// offers every name table.
#include "log/NameTable.h"
#include "log/ProgramSwitches.h"
#include "log/SharedNameTables.h"
#include "platform/LogMessage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
