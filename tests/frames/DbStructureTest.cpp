/*
 * Checks the constant table descriptions of the frames database against values written out by
 * hand. The first tests pin counts, groups, type names and the list of database tables; the later
 * ones walk every column for rules that follow from its type code, then compare chosen columns and
 * indexes in full. Tables are identified by address, so the tests refer to the global records
 * themselves and not to copies. A change to the structure has to be made in the expected rows here
 * as well.
 */
#include "frames/DbStructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Narrows each character on its own, so it suits the Latin table, column and index names; the
// Cyrillic captions would not survive it. Used only for failure messages.
std::string Ascii(std::u16string_view AText) { return std::string(AText.begin(), AText.end()); }

// The name must match exactly, case included; null when the table has no such column.
const TFieldRec* FindField(const TTableRec& ATable, std::u16string_view AName)
{
    const auto fields = ATable.FieldList();
    const auto field = std::ranges::find(fields, AName, &TFieldRec::Name);
    return field == fields.end() ? nullptr : &*field;
}

// Includes OML_TABLE_JOIN, which DatabaseTables leaves out, so the general rules below are checked
// on it too.
const TTableRec* const kAllTables[] = {&OML_TABLE_JOIN, &OML_REP_ITEM, &OML_REP_FOLDER, &OML_DESC_TABLE,
                                       &OML_DESC_FIELD, &FreimsTable,  &ConnectsTable};

} // namespace

TEST(DbStructure, TablesWithTheirCountsAndGroups)
{
    // Fields and Indexes are compared with the counts stored in each record.
    const struct {
        const TTableRec* Table;
        std::u16string_view Name;
        TTableGroup Group;
        std::uint16_t Fields, Indexes;
    } rows[] = {
        {&OML_TABLE_JOIN, u"OML_TABLE_JOIN", tgService, 6, 2}, {&OML_REP_ITEM, u"OML_REP_ITEM", tgService, 8, 2},
        {&OML_REP_FOLDER, u"OML_REP_FOLDER", tgService, 3, 2}, {&OML_DESC_TABLE, u"OML_DESC_TABLE", tgService, 3, 2},
        {&OML_DESC_FIELD, u"OML_DESC_FIELD", tgService, 12, 2}, {&FreimsTable, u"Freims", tgFrames, 6, 1},
        {&ConnectsTable, u"Connects", tgFrames, 2, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Ascii(row.Name));
        EXPECT_EQ(row.Table->Name, row.Name);
        EXPECT_TRUE(row.Table->Caption.empty());
        EXPECT_EQ(row.Table->Group, row.Group);
        EXPECT_EQ(row.Table->FieldCount, row.Fields);
        EXPECT_EQ(row.Table->IndexCount, row.Indexes);
        EXPECT_EQ(row.Table->Reserved1, 0);
        EXPECT_EQ(row.Table->Reserved2, 0);
    }
}

TEST(DbStructure, TypeCodeNames)
{
    // The sizes are asserted, not just expected, because the lines below read up to index 16.
    ASSERT_EQ(DataTypeNames.size(), 17u);
    ASSERT_EQ(SqlTypeNames.size(), 17u);
    EXPECT_EQ(SqlTypeNames[10], u"counter");
    EXPECT_EQ(SqlTypeNames[0], u"varchar(50)");
    EXPECT_EQ(SqlTypeNames[1], u"varchar");
    EXPECT_EQ(SqlTypeNames[16], u"char");
    EXPECT_EQ(DataTypeNames[3], u"dtLongint");
    // Codes 3 and 10 share this name; the SQL name "counter" is what tells code 10 apart.
    EXPECT_EQ(DataTypeNames[10], u"dtLongint");
    EXPECT_EQ(DataTypeNames[0], u"dtNotKnown");
    EXPECT_EQ(DataTypeNames[13], u"dtGraphic");
    const std::array<std::u16string_view, 4> joins = {u"dajtInner", u"dajtLeftOuter", u"dajtRightOuter",
                                                      u"dajtOuter"};
    EXPECT_EQ(JoinTypeNames, joins);
}

TEST(DbStructure, DatabaseTablesLeaveOutTheJoinTable)
{
    const std::array<const TTableRec*, 6> expected = {&OML_DESC_TABLE, &OML_DESC_FIELD, &OML_REP_ITEM,
                                                      &OML_REP_FOLDER, &FreimsTable,    &ConnectsTable};
    // Compares addresses in order, so moving a table within the list fails as well as adding or
    // dropping one.
    EXPECT_EQ(DatabaseTables, expected);
    EXPECT_EQ(std::ranges::count(DatabaseTables, &OML_TABLE_JOIN), 0);
}

// What holds for every column: a known type code, the size its type asks for,
// captions only where the design gives them.
TEST(DbStructure, ColumnsFollowTheirTypes)
{
    for (const TTableRec* table : kAllTables) {
        // Captions go by whole table: in these three every column must have one, in the other four
        // none may.
        const bool captioned = table == &OML_DESC_FIELD || table == &FreimsTable || table == &ConnectsTable;
        for (const TFieldRec& field : table->FieldList()) {
            SCOPED_TRACE(Ascii(table->Name) + "." + Ascii(field.Name));
            // Stops the test on an unknown code, since the size rules below are meaningful only
            // for codes 0 to 16.
            ASSERT_LT(field.FieldType, DataTypeNames.size());
            EXPECT_EQ(field.Caption.empty(), !captioned);
            EXPECT_TRUE(field.Extra.empty());
            EXPECT_LE(field.Required, 1);
            // Type 1 is "varchar" without a length, so the column must give one, such as 255 for
            // FLD_NAME_2. Types 4 and 15 take size 1, and the rest leave it at 0, including type
            // 0, whose name already holds its length.
            if (field.FieldType == 1)
                EXPECT_GT(field.Size, 0);
            else if (field.FieldType == 4 || field.FieldType == 15)
                EXPECT_EQ(field.Size, 1);
            else
                EXPECT_EQ(field.Size, 0);
        }
    }
}

TEST(DbStructure, ColumnsAndIndexesTheDesignSinglesOut)
{
    // An empty caption means the column must have none. Captions are compared letter for letter,
    // so a row has to repeat the table's own spelling.
    const struct {
        const TTableRec* Table;
        std::u16string_view Column, Caption;
        std::uint8_t Type;
        std::int32_t Size;
        std::uint8_t Required;
    } columns[] = {
        {&OML_TABLE_JOIN, u"FLD_NAME_2", u"", 1, 255, 1},
        {&OML_REP_ITEM, u"ID", u"", 10, 0, 1},
        {&OML_REP_ITEM, u"ITEM_DATA", u"", 12, 0, 0},
        {&OML_DESC_FIELD, u"FLD_PARAM", u"Парамерты", 15, 1, 0},
        {&OML_DESC_FIELD, u"FLD_VISIBLE", u"Показывать это поле", 4, 1, 0},
        {&FreimsTable, u"ConnectCount", u"Колличество связей", 3, 0, 1},
        {&FreimsTable, u"Data", u"Данные", 14, 0, 0},
        {&ConnectsTable, u"Con", u"Идентификатор фрейма с которым производится связь", 3, 0, 1},
    };
    for (const auto& row : columns) {
        SCOPED_TRACE(Ascii(row.Column));
        const TFieldRec* field = FindField(*row.Table, row.Column);
        // Ends the test before the pointer is used; the remaining rows and the index checks are
        // then not run.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Caption, row.Caption);
        EXPECT_EQ(field->FieldType, row.Type);
        EXPECT_EQ(field->Size, row.Size);
        EXPECT_EQ(field->Required, row.Required);
    }
    // The first and last names catch columns added at an end or reordered there, which a lookup by
    // name would not notice.
    EXPECT_EQ(OML_DESC_FIELD.FieldList().back().Name, u"FLD_VISIBLE");
    EXPECT_EQ(FreimsTable.FieldList().front().Name, u"Id");

    // Index is the position in the table's list. Fields is compared as plain text, so the space
    // after the comma in "ID_TABLE, FLD_NAME" counts.
    const struct {
        const TTableRec* Table;
        std::size_t Index;
        std::u16string_view Name, Fields;
        TIndexKind Kind;
    } indexes[] = {
        {&OML_TABLE_JOIN, 1, u"idx_OML_TABLE_JOIN_NAME", u"TBL_NAME_2,TBL_NAME_1", ikUnique},
        {&OML_REP_ITEM, 1, u"idx_OML_REP_ITEM_TYPE_NAME", u"FOLDER_ID,ITEM_TYPE,ITEM_NAME", ikPlain},
        {&OML_DESC_FIELD, 1, u"idx_OML_DESC_FIELD_NAME", u"ID_TABLE, FLD_NAME", ikUnique},
        {&FreimsTable, 0, u"IndexFreimId", u"Id", ikPrimary},
        {&ConnectsTable, 1, u"IndexConnectsCon", u"Con", ikPlain},
    };
    for (const auto& row : indexes) {
        SCOPED_TRACE(Ascii(row.Name));
        // The position is not checked against the list, so a new row must stay below the table's
        // IndexCount.
        const TIndexRec& index = row.Table->IndexList()[row.Index];
        EXPECT_EQ(index.Name, row.Name);
        EXPECT_EQ(index.Fields, row.Fields);
        EXPECT_EQ(index.Kind, row.Kind);
    }
    // Each table's primary index has to stand first, whatever others follow it.
    for (const TTableRec* table : kAllTables) EXPECT_EQ(table->IndexList()[0].Kind, ikPrimary) << Ascii(table->Name);
}
