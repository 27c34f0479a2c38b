#pragma once
// The module system's frame vocabulary as constant tables: data formats, frame
// message kinds, the element descriptors of frame types and tasks, and the
// built-in frame types. Fixed for the whole run; nothing in this program reads
// them yet.
#include "platform/DateTime.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The format of a frame's data.
enum TDataFormat : std::int32_t { dfNone, dfStream, dfXml, dfUncnown };
inline constexpr std::size_t DataFormatCount = 4;

extern const std::array<std::u16string_view, DataFormatCount> DataFormatNames;
extern const std::array<std::u16string_view, DataFormatCount> DataFormatTitles;

// The kinds of messages frames exchange, by position (unrelated to the log's
// message types).
enum class FrameMessageKind : std::uint8_t { None, Comand, Event, Answer, Ping, Reserved };
inline constexpr std::size_t FrameMessageKindCount = 6;

extern const std::array<std::u16string_view, FrameMessageKindCount> FrameMessageKindNames;

// One data element of a frame kind. Only Name and Description vary; the other
// fields hold the same value in every descriptor.
struct TElement {
    std::u16string_view Name;
    std::int32_t ElementType = 0;
    std::u16string_view Description;
    std::u16string_view DefaultValue;
    std::u16string_view Format;
    std::int32_t Count = 1;
    std::int32_t Flags = 0;
};

extern const std::array<TElement, 5> FreimTypeElements;
extern const std::array<TElement, 1> TaskElements;

// One built-in frame type (the design's `_Freim`: a name C++ reserves). The
// row carries its element list with the list's length.
struct TFreimTypeRec {
    std::int64_t Id = 0;
    std::int64_t Type = 0;
    TDateTime DateTimeCreate = 0; // 0 in every row
    TDataFormat DataFormat = dfXml;
    std::span<const TElement> Elements;
    std::uint64_t Prototypes = 0; // 0 in every row
    std::u16string_view Name;
};

inline constexpr std::size_t FreimTypeCount = 61;
extern const std::array<TFreimTypeRec, FreimTypeCount> FreimTypes;
