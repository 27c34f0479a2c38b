#pragma once
// The description of the module system's database (Microsoft Access / Jet SQL
// types) as constant tables: table descriptors with their columns and indexes,
// the list of the database's tables, join type names and the column type
// codes' names. Fixed for the whole run; nothing in this program reads them yet.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct TFieldRec {
    std::u16string_view Name;
    std::u16string_view Caption;
    std::uint8_t FieldType = 0; // indexes DataTypeNames and SqlTypeNames
    std::int32_t Size = 0;      // characters of a text column, 1 for one-character and bit columns
    std::uint8_t Required = 0;
    std::u16string_view Extra; // empty in every column
};

enum TIndexKind : std::uint8_t { ikPlain = 0, ikUnique = 1, ikPrimary = 2 };

struct TIndexRec {
    std::u16string_view Name;
    std::u16string_view Fields; // the indexed columns, comma-separated
    TIndexKind Kind = ikPlain;
};

enum TTableGroup : std::uint8_t { tgService = 1, tgFrames = 2 };

struct TTableRec {
    std::u16string_view Name;
    std::u16string_view Caption;
    TTableGroup Group = tgService;
    std::uint16_t FieldCount = 0;
    const TFieldRec* Fields = nullptr;
    std::uint16_t IndexCount = 0;
    const TIndexRec* Indexes = nullptr;
    std::int32_t Reserved1 = 0; // 0 in every table
    std::int16_t Reserved2 = 0; // 0 in every table

    constexpr std::span<const TFieldRec> FieldList() const { return {Fields, FieldCount}; }
    constexpr std::span<const TIndexRec> IndexList() const { return {Indexes, IndexCount}; }
};

inline constexpr std::size_t FieldTypeCount = 17;
extern const std::array<std::u16string_view, FieldTypeCount> DataTypeNames;
extern const std::array<std::u16string_view, FieldTypeCount> SqlTypeNames;

extern const std::array<std::u16string_view, 4> JoinTypeNames;

extern const TTableRec OML_TABLE_JOIN;
extern const TTableRec OML_REP_ITEM;
extern const TTableRec OML_REP_FOLDER;
extern const TTableRec OML_DESC_TABLE;
extern const TTableRec OML_DESC_FIELD;
extern const TTableRec FreimsTable;
extern const TTableRec ConnectsTable;

// The database's tables; OML_TABLE_JOIN is described but not one of them.
extern const std::array<const TTableRec*, 6> DatabaseTables;
