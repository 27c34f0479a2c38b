/*
 * Holds the frame vocabulary as constants, with two helpers, Element and Row, filling in the
 * fields that do not vary. The element arrays come before FreimTypes because its rows keep spans
 * into them, not copies. Nothing is built at start-up: the tables are compile-time constants, and
 * the static_assert at the end checks the frame types during compilation.
 */
#include "frames/FreimTypes.h"

#include <algorithm>

// TDataFormat indexes both this array and the titles below, so dfXml, which is 2, gives Xml here
// and its display title there.
constexpr std::array<std::u16string_view, DataFormatCount> DataFormatNames = {u"None", u"Stream", u"Xml", u"Uncnown"};
constexpr std::array<std::u16string_view, DataFormatCount> DataFormatTitles = {u"Нет данных", u"Поток байтов",
                                                                              u"XML формат", u"Не изветсно"};

// None and Reserved have empty names, so an empty text does not identify one kind.
constexpr std::array<std::u16string_view, FrameMessageKindCount> FrameMessageKindNames = {
    u"", u"Comand", u"Event", u"Answer", u"Ping", u""};

namespace {

constexpr TElement Element(std::u16string_view AName, std::u16string_view ADescription)
{
    return {AName, 0, ADescription, u"", u"", 1, 0};
}

} // namespace

constexpr std::array<TElement, 5> FreimTypeElements = {{
    Element(u"Name", u"Название ф-типа"),
    Element(u"Title", u"Отображаемое имя"),
    Element(u"Description", u"Описание ф-типа"),
    Element(u"Elements", u"Элементы данных"),
    Element(u"Prototypes", u"Прототипы"),
}};

constexpr std::array<TElement, 1> TaskElements = {{
    Element(u"Name", u"Название ф-задания"),
}};

namespace {

// A row of the base frame for type descriptions (type 1).
constexpr TFreimTypeRec Row(std::int64_t AId, std::u16string_view AName, std::span<const TElement> AElements = {})
{
    // Without AElements the span is empty, which holds for every row made here except 128.
    return {AId, 1, 0, dfXml, AElements, 0, AName};
}

} // namespace

// The position is not the identifier: numbers are skipped, so Id 8 stands at index 7 and Id 16 at
// index 11. A lookup has to compare Id; the rows ascend by it, so a binary search works as long as
// new rows keep that order. Row 0 is written out because its Type is 0, where Row would store 1.
constexpr std::array<TFreimTypeRec, FreimTypeCount> FreimTypes = {{
    {0, 0, 0, dfXml, FreimTypeElements, 0, u"Локальные константы"},
    Row(1, u"Базовый фрейм описания типов"),
    Row(2, u"Базовый фрейм описания записей (record)"),
    Row(3, u"Базовый фрейм описания объектов"),
    Row(4, u"Базовый фрейм описания массивов"),
    Row(5, u"Базовый фрейм описания property"),
    Row(6, u"Базовый фрейм описания method"),
    Row(8, u"Bit"),
    Row(9, u"BitFuzzy"),
    Row(10, u"Bool"),
    Row(11, u"BoolFuzzy"),
    Row(16, u"AITypeUInt"),
    Row(17, u"AITypeUInt08"),
    Row(18, u"AITypeUInt16"),
    Row(19, u"AITypeUInt32"),
    Row(20, u"AITypeUInt64"),
    Row(24, u"AITypeInt"),
    Row(25, u"AITypeInt08"),
    Row(26, u"AITypeInt16"),
    Row(27, u"AITypeInt32"),
    Row(28, u"AITypeInt64"),
    Row(32, u"AITypeFloat"),
    Row(33, u"AITypeFloat32"),
    Row(34, u"AITypeFloat64"),
    Row(48, u"AITypeDateTime"),
    Row(49, u"AITypeDateTime32"),
    Row(50, u"AITypeDateTime64"),
    Row(64, u"AITypeChar"),
    Row(65, u"AITypeChar08"),
    Row(66, u"AITypeChar16"),
    Row(80, u"AITypeString"),
    Row(81, u"AITypeWord"),
    Row(82, u"AITypeWordsComb"),
    Row(83, u"AITypeSemanticUnit"),
    Row(84, u"AITypeSugPart"),
    Row(85, u"AITypeSuggestion"),
    Row(96, u"AITypeGraph"),
    Row(97, u"AITypeGraph2D"),
    Row(98, u"AITypeGraph3D"),
    Row(112, u"AITypeRule"),
    Row(113, u"AITypeRuleFuzzy"),
    Row(114, u"AITypeRules"),
    Row(128, u"AITypeTask", TaskElements),
    Row(129, u"AITypeTasks"),
    Row(144, u"AITypeAction"),
    Row(145, u"AITypeActions"),
    Row(255, u"AITypeSource"),
    Row(256, u"AITypeKB"),
    Row(257, u"AITypeKBMemory"),
    Row(258, u"AITypeKBFile"),
    Row(259, u"AITypeKBFileCashe"),
    Row(260, u"AITypeKBNet"),
    Row(261, u"AITypeKBNetCasheMemory"),
    Row(262, u"AITypeKBNetCasheFile"),
    Row(263, u"AITypeKBNetCasheFileMemory"),
    Row(272, u"AITypeZM"),
    Row(273, u"AITypeWorld"),
    Row(274, u"AITypeAgent"),
    Row(275, u"AITypeModule"),
    Row(276, u"AITypeAgentMain"),
    Row(277, u"AITypeModuleMain"),
}};

// An initialiser list one row short would compile; an empty row would not pass.
static_assert(std::ranges::none_of(FreimTypes, [](const TFreimTypeRec& ARow) { return ARow.Name.empty(); }));
