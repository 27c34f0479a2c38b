/*
 * Spells out a database schema as compile-time constants. Field builds one column row, Table joins
 * a column array and an index array into a descriptor that points at them, and DatabaseTables
 * lists the descriptors. A column's type is a number that picks its names from two parallel
 * arrays. The closing static_assert walks the finished tables, so a row left blank stops the
 * build.
 */
#include "frames/DbStructure.h"

#include <algorithm>

// The position is the type code. Names repeat, so a name does not lead back to one code: 3 and 10
// both give dtLongint, and only SqlTypeNames tells them apart, as long and counter.
constexpr std::array<std::u16string_view, FieldTypeCount> DataTypeNames = {
    u"dtNotKnown", u"dtString", u"dtInteger", u"dtLongint", u"dtBoolean", u"dtDouble",
    u"dtDouble",   u"dtDate",   u"dtTime",    u"dtDateTime", u"dtLongint", u"dtBLOB",
    u"dtMemo",     u"dtGraphic", u"dtMemo",   u"dtString",   u"dtString"};

// Must keep the order of DataTypeNames, since one code indexes both. Only entry 0 carries a
// length; for other text columns it comes from TFieldRec::Size, so code 1 with Size 60 describes a
// varchar of 60 characters.
constexpr std::array<std::u16string_view, FieldTypeCount> SqlTypeNames = {
    u"varchar(50)", u"varchar", u"short",      u"long",     u"bit",        u"double",
    u"currency",    u"date",    u"time",       u"datetime", u"counter",    u"longbinary",
    u"longchar",    u"longbinary", u"longchar", u"char",    u"char"};

constexpr std::array<std::u16string_view, 4> JoinTypeNames = {u"dajtInner", u"dajtLeftOuter", u"dajtRightOuter",
                                                               u"dajtOuter"};

namespace {

// Column type codes.
constexpr std::uint8_t ftString = 1, ftLongint = 3, ftBoolean = 4, ftDateTime = 9, ftCounter = 10, ftMemo = 12,
                       ftLongText = 14, ftChar = 15;

constexpr TFieldRec Field(std::u16string_view AName, std::u16string_view ACaption, std::uint8_t AType,
                          std::int32_t ASize, std::uint8_t ARequired)
{
    return {AName, ACaption, AType, ASize, ARequired, u""};
}

// The counts come from the arrays, so they cannot disagree with them.
template <std::size_t F, std::size_t I>
constexpr TTableRec Table(std::u16string_view AName, TTableGroup AGroup, const std::array<TFieldRec, F>& AFields,
                          const std::array<TIndexRec, I>& AIndexes)
{
    return {AName, u"", AGroup, F, AFields.data(), I, AIndexes.data(), 0, 0};
}

constexpr std::array<TFieldRec, 6> TableJoinFields = {{
    Field(u"TBL_NAME_1", u"", ftString, 60, 1),
    Field(u"TBL_NAME_2", u"", ftString, 60, 1),
    Field(u"JOIN_TYPE", u"", ftString, 20, 1),
    Field(u"FLD_NAME_1", u"", ftString, 255, 1),
    Field(u"FLD_NAME_2", u"", ftString, 255, 1),
    Field(u"OPERATORS", u"", ftString, 60, 1),
}};
// Both indexes cover the same pair in opposite order, so a search can start from either table. The
// pair (A, B) may occur once, while (B, A) is a different row.
constexpr std::array<TIndexRec, 2> TableJoinIndexes = {{
    {u"idx_OML_TABLE_JOIN_PK", u"TBL_NAME_1,TBL_NAME_2", ikPrimary},
    {u"idx_OML_TABLE_JOIN_NAME", u"TBL_NAME_2,TBL_NAME_1", ikUnique},
}};

constexpr std::array<TFieldRec, 8> RepItemFields = {{
    Field(u"ID", u"", ftCounter, 0, 1),
    Field(u"FOLDER_ID", u"", ftLongint, 0, 0),
    Field(u"ITEM_NAME", u"", ftString, 60, 0),
    Field(u"ITEM_SIZE", u"", ftLongint, 0, 0),
    Field(u"ITEM_TYPE", u"", ftLongint, 0, 0),
    Field(u"ITEM_EDIT", u"", ftDateTime, 0, 0),
    Field(u"ITEM_DELETE", u"", ftDateTime, 0, 0),
    Field(u"ITEM_DATA", u"", ftMemo, 0, 0),
}};
// The second index is plain, so one folder may hold two items of the same type and name.
constexpr std::array<TIndexRec, 2> RepItemIndexes = {{
    {u"idx_OML_REP_ITEM_PK", u"ID", ikPrimary},
    {u"idx_OML_REP_ITEM_TYPE_NAME", u"FOLDER_ID,ITEM_TYPE,ITEM_NAME", ikPlain},
}};

constexpr std::array<TFieldRec, 3> RepFolderFields = {{
    Field(u"ID", u"", ftCounter, 0, 1),
    Field(u"FOLDER_NAME", u"", ftString, 60, 0),
    Field(u"PARENT_ID", u"", ftLongint, 0, 0),
}};
constexpr std::array<TIndexRec, 2> RepFolderIndexes = {{
    {u"idx_OML_REP_FOLDER_PK", u"ID", ikPrimary},
    {u"idx_OML_REP_FOLDER_PARENT", u"PARENT_ID", ikPlain},
}};

constexpr std::array<TFieldRec, 3> DescTableFields = {{
    Field(u"ID", u"", ftCounter, 0, 1),
    Field(u"TBL_NAME", u"", ftString, 50, 1),
    Field(u"TBL_DESC", u"", ftString, 100, 1),
}};
constexpr std::array<TIndexRec, 2> DescTableIndexes = {{
    {u"idx_OML_DESC_TABLE_PK", u"ID", ikPrimary},
    {u"idx_OML_DESC_TABLE_NAME", u"TBL_NAME", ikUnique},
}};

// Flags are stored in two ways: FLD_SELECT to FLD_REQUER as one character, FLD_VISIBLE as a bit.
// Code that reads them must treat the two differently.
constexpr std::array<TFieldRec, 12> DescFieldFields = {{
    Field(u"ID", u"ID", ftCounter, 0, 1),
    Field(u"ID_TABLE", u"ID таблицы", ftLongint, 0, 1),
    Field(u"TBL_NAME", u"Имя таблицы", ftString, 50, 1),
    Field(u"FLD_NAME", u"Название поля", ftString, 50, 1),
    Field(u"FLD_DESC", u"Описание поля", ftString, 100, 1),
    Field(u"FLD_SELECT", u"Разрешить выборку", ftChar, 1, 0),
    Field(u"FLD_SEARCH", u"Разрешить поиск", ftChar, 1, 0),
    Field(u"FLD_SORT", u"Разрешить сортировку", ftChar, 1, 0),
    Field(u"FLD_PARAM", u"Парамерты", ftChar, 1, 0),
    Field(u"FLD_REQUER", u"Обязательно для заполнения", ftChar, 1, 0),
    Field(u"FLD_TYPE", u"Тип поля", ftString, 60, 0),
    Field(u"FLD_VISIBLE", u"Показывать это поле", ftBoolean, 1, 0),
}};
// A field name is unique within its table only: (1, ID) and (2, ID) can both exist, a second (1,
// ID) cannot. This list has a space after its comma, so code that splits it has to trim.
constexpr std::array<TIndexRec, 2> DescFieldIndexes = {{
    {u"idx_OML_DESC_FIELD_PK", u"ID", ikPrimary},
    {u"idx_OML_DESC_FIELD_NAME", u"ID_TABLE, FLD_NAME", ikUnique},
}};

// Id is a plain long here, not a counter as in OML_REP_ITEM, so whoever inserts a frame supplies
// the number.
constexpr std::array<TFieldRec, 6> FreimsFields = {{
    Field(u"Id", u"Идентификатор", ftLongint, 0, 1),
    Field(u"Typ", u"Тип фрейма", ftLongint, 0, 1),
    Field(u"DTCreate", u"Дата создания", ftDateTime, 0, 1),
    Field(u"DataSize", u"Размер данных", ftLongint, 0, 1),
    Field(u"ConnectCount", u"Колличество связей", ftLongint, 0, 1),
    Field(u"Data", u"Данные", ftLongText, 0, 0),
}};
constexpr std::array<TIndexRec, 1> FreimsIndexes = {{
    {u"IndexFreimId", u"Id", ikPrimary},
}};

constexpr std::array<TFieldRec, 2> ConnectsFields = {{
    Field(u"Id", u"Идентификатор связываемого фрейма", ftLongint, 0, 1),
    Field(u"Con", u"Идентификатор фрейма с которым производится связь", ftLongint, 0, 1),
}};
constexpr std::array<TIndexRec, 2> ConnectsIndexes = {{
    {u"IndexConnectsId", u"Id", ikPrimary},
    {u"IndexConnectsCon", u"Con", ikPlain},
}};

} // namespace

// constexpr alone would give these internal linkage; the extern declarations in the header, seen
// first, make them visible to other files.
constexpr TTableRec OML_TABLE_JOIN = Table(u"OML_TABLE_JOIN", tgService, TableJoinFields, TableJoinIndexes);
constexpr TTableRec OML_REP_ITEM = Table(u"OML_REP_ITEM", tgService, RepItemFields, RepItemIndexes);
constexpr TTableRec OML_REP_FOLDER = Table(u"OML_REP_FOLDER", tgService, RepFolderFields, RepFolderIndexes);
constexpr TTableRec OML_DESC_TABLE = Table(u"OML_DESC_TABLE", tgService, DescTableFields, DescTableIndexes);
constexpr TTableRec OML_DESC_FIELD = Table(u"OML_DESC_FIELD", tgService, DescFieldFields, DescFieldIndexes);
constexpr TTableRec FreimsTable = Table(u"Freims", tgFrames, FreimsFields, FreimsIndexes);
constexpr TTableRec ConnectsTable = Table(u"Connects", tgFrames, ConnectsFields, ConnectsIndexes);

// A pointer left out of the list would be null, and Complete would read through it during
// compilation, which is an error.
constexpr std::array<const TTableRec*, 6> DatabaseTables = {&OML_DESC_TABLE, &OML_DESC_FIELD, &OML_REP_ITEM,
                                                             &OML_REP_FOLDER, &FreimsTable,    &ConnectsTable};

namespace {

// A row left out of an initialiser list would compile as an empty row.
constexpr bool Complete(const TTableRec* ATable)
{
    // An array sized 6 with five rows gets a blank sixth, which its empty Name reveals. Captions
    // are not tested, since many are empty.
    for (const TFieldRec& field : ATable->FieldList())
        if (field.Name.empty()) return false;
    for (const TIndexRec& index : ATable->IndexList())
        if (index.Name.empty() || index.Fields.empty()) return false;
    return true;
}

} // namespace

static_assert(Complete(&OML_TABLE_JOIN) && std::ranges::all_of(DatabaseTables, Complete));
