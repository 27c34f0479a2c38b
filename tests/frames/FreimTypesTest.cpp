/*
 * Checks the table of frame types and the name arrays beside it against expected values written
 * out by hand. FindType looks rows up by identifier, while size, order and neighbourhood are
 * checked on the array itself, so a row that is moved, dropped or added shows up even when its
 * text is right. Element lists are compared by content in one test and by address in another,
 * which ties rows to the shared lists. The tests only read constant data, so they can run in any
 * order.
 */
#include "frames/FreimTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Searches by Id instead of indexing, because identifiers have gaps: row 27 holds 64. The result
// points into the table itself, so two results can be subtracted to get a distance in rows. Null
// means that no row has the identifier.
const TFreimTypeRec* FindType(std::int64_t AId)
{
    const auto row = std::ranges::find(FreimTypes, AId, &TFreimTypeRec::Id);
    return row == FreimTypes.end() ? nullptr : &*row;
}

std::string Ascii(std::u16string_view AText)
{
    std::string out;
    // One '?' replaces each UTF-16 unit from 0x80 up, so a Cyrillic name keeps its length in the
    // trace but not its letters.
    for (const char16_t c : AText) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

TEST(FreimTypes, DataFormatsHaveNamesAndTitles)
{
    const struct {
        TDataFormat Format;
        std::u16string_view Name, Title;
    } rows[] = {
        {dfNone, u"None", u"Нет данных"},
        {dfStream, u"Stream", u"Поток байтов"},
        {dfXml, u"Xml", u"XML формат"},
        {dfUncnown, u"Uncnown", u"Не изветсно"},
    };
    for (const auto& row : rows) {
        // The enum value is itself the index into both arrays, so renumbering the formats without
        // reordering the arrays fails here.
        EXPECT_EQ(DataFormatNames[row.Format], row.Name);
        EXPECT_EQ(DataFormatTitles[row.Format], row.Title);
    }
}

TEST(FreimTypes, MessageKindNamesAreEmptyAtBothEnds)
{
    const std::array<std::u16string_view, 6> expected = {u"", u"Comand", u"Event", u"Answer", u"Ping", u""};
    EXPECT_EQ(FrameMessageKindNames, expected);
    // Ties the enum to the array: Ping must have the value 4 to reach its name.
    EXPECT_EQ(FrameMessageKindNames[static_cast<std::size_t>(FrameMessageKind::Ping)], u"Ping");
}

TEST(FreimTypes, ElementListsInOrder)
{
    const std::pair<std::u16string_view, std::u16string_view> typeElements[] = {
        {u"Name", u"Название ф-типа"},
        {u"Title", u"Отображаемое имя"},
        {u"Description", u"Описание ф-типа"},
        {u"Elements", u"Элементы данных"},
        {u"Prototypes", u"Прототипы"},
    };
    // Asserted, not expected: the loop runs to the size of FreimTypeElements and would read past
    // typeElements if that were the shorter one.
    ASSERT_EQ(FreimTypeElements.size(), std::size(typeElements));
    for (std::size_t i = 0; i < FreimTypeElements.size(); ++i) {
        EXPECT_EQ(FreimTypeElements[i].Name, typeElements[i].first);
        EXPECT_EQ(FreimTypeElements[i].Description, typeElements[i].second);
    }
    ASSERT_EQ(TaskElements.size(), 1u);
    EXPECT_EQ(TaskElements[0].Name, u"Name");
    EXPECT_EQ(TaskElements[0].Description, u"Название ф-задания");
    using TList = std::span<const TElement>;
    // Spans let one loop take two arrays of different lengths, 5 and 1.
    for (const TList list : {TList(FreimTypeElements), TList(TaskElements)})
        for (const TElement& element : list) {
            EXPECT_EQ(element.ElementType, 0);
            EXPECT_TRUE(element.DefaultValue.empty() && element.Format.empty());
            EXPECT_EQ(element.Count, 1);
            EXPECT_EQ(element.Flags, 0);
        }
}

TEST(FreimTypes, SixtyOneTypesInIdentifierOrder)
{
    ASSERT_EQ(FreimTypes.size(), 61u);
    // FindType stops at the first match, so a repeated identifier would hide the later row.
    EXPECT_TRUE(std::ranges::is_sorted(FreimTypes, std::ranges::less_equal{}, &TFreimTypeRec::Id) &&
                std::ranges::adjacent_find(FreimTypes, {}, &TFreimTypeRec::Id) == FreimTypes.end())
        << "identifiers ascend without repeats";
    EXPECT_EQ(FreimTypes.front().Id, 0);
    EXPECT_EQ(FreimTypes[27].Id, 64); // the second column of the catalogue starts here
    EXPECT_EQ(FreimTypes.back().Id, 277);
    // 7 lies in the gap between 6 and 8, so the lookup must answer null and not a neighbouring
    // row.
    EXPECT_EQ(FindType(7), nullptr);
}

TEST(FreimTypes, RowsTheCatalogueSinglesOut)
{
    const std::pair<std::int64_t, std::u16string_view> rows[] = {
        {0, u"Локальные константы"},
        {1, u"Базовый фрейм описания типов"},
        {2, u"Базовый фрейм описания записей (record)"},
        {6, u"Базовый фрейм описания method"},
        {8, u"Bit"},
        {50, u"AITypeDateTime64"},
        {64, u"AITypeChar"},
        {128, u"AITypeTask"},
        {145, u"AITypeActions"},
        {255, u"AITypeSource"},
        {256, u"AITypeKB"},
        {263, u"AITypeKBNetCasheFileMemory"},
        {277, u"AITypeModuleMain"},
    };
    for (const auto& [id, name] : rows) {
        const TFreimTypeRec* row = FindType(id);
        // Stops the test here, since the next line dereferences the row.
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->Name, name) << id;
    }
    // The source type sits between the action family and the knowledge bases.
    EXPECT_EQ(FindType(255) - FindType(145), 1);
    // The difference of two row pointers counts rows, not identifiers: 145, 255 and 256 must be
    // consecutive rows although 145 and 255 are 110 apart.
    EXPECT_EQ(FindType(256) - FindType(255), 1);
}

TEST(FreimTypes, EveryRowIsAnXmlTypeDescribedByTypeOne)
{
    for (const TFreimTypeRec& row : FreimTypes) {
        SCOPED_TRACE(Ascii(row.Name));
        EXPECT_EQ(row.Type, row.Id == 0 ? 0 : 1);
        EXPECT_EQ(row.DataFormat, dfXml);
        EXPECT_EQ(row.DateTimeCreate, 0.0);
        EXPECT_EQ(row.Prototypes, 0u);
        // Addresses are compared, so a row with its own copy of a list would fail. Rows other than
        // 0 and 128 must have no elements.
        if (row.Id == 0)
            EXPECT_EQ(row.Elements.data(), FreimTypeElements.data());
        else if (row.Id == 128)
            EXPECT_EQ(row.Elements.data(), TaskElements.data());
        else
            EXPECT_TRUE(row.Elements.empty());
    }
    // Equal addresses say nothing about length, so the sizes are checked separately.
    EXPECT_EQ(FindType(0)->Elements.size(), 5u);
    ASSERT_EQ(FindType(128)->Elements.size(), 1u);
    EXPECT_EQ(FindType(128)->Elements[0].Name, u"Name");
}
