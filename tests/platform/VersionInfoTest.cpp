/*
 * Checks that version blocks are found in ELF program files and that their text values are looked
 * up by path. The helpers follow the order the interface asks for: first the size, then the block
 * into a buffer of that size, then queries on the block. Built fixture programs supply the good
 * blocks, named by macros that the build defines. The second half damages copies of one fixture,
 * first in the file around the block and then in the block itself, and expects refusals or bounded
 * answers.
 */
#include "platform/ProcessInfo.h"
#include "platform/VersionInfo.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#ifndef ZM_TASKS_FILE
#error "ZM_TASKS_FILE must name the ZM_Tasks program"
#endif

namespace {

using TBytes = std::vector<std::uint8_t>;

// A size of 0 means the file has no block, and both that and a failed read come back as nullopt.
// Callers assert the result before using it.
std::optional<TBytes> Block(const std::string& AFileName)
{
    const std::uint32_t size = GetFileVersionInfoSize(AFileName);
    if (size == 0) return std::nullopt;
    TBytes block(size);
    if (!GetFileVersionInfo(AFileName, block)) return std::nullopt;
    return block;
}

// Found is kept apart from Text because an empty value can be present: it is found, with empty
// text and a length of 1.
struct TValue {
    bool Found = false;
    std::u16string Text;
    std::uint32_t Length = 0;
};

TValue Query(const TBytes& ABlock, std::u16string_view APath)
{
    TValue value;
    value.Found = VerQueryValue(ABlock, APath, value.Text, value.Length);
    return value;
}

// Looks a key up in the text table 041904E3, so a block that holds another table alone answers not
// found.
TValue Russian(const TBytes& ABlock, std::u16string_view AKey)
{
    return Query(ABlock, u"\\StringFileInfo\\041904E3\\" + std::u16string(AKey));
}

TBytes ReadAll(const std::string& AFileName)
{
    const std::string bytes = ReadBytes(AFileName);
    return TBytes(bytes.begin(), bytes.end());
}

// Writes the bytes as they are, zeros included, because the view carries its own size.
void WriteAll(const std::string& AFileName, const TBytes& AData)
{
    WriteBytes(AFileName, std::string_view(reinterpret_cast<const char*>(AData.data()), AData.size()));
}

} // namespace

// The program's own block, read from the built executable.
TEST(VersionInfo, TheProgramFileCarriesTheDesignedBlock)
{
    const auto block = Block(ZM_TASKS_FILE);
    ASSERT_TRUE(block);
    const struct {
        std::u16string_view Key, Text;
    } designed[] = {
        {u"ProductName", u"Система модулей ZM"}, {u"ProductVersion", u"0.1"},
        {u"OriginalFilename", u"ZM_Tasks"},      {u"InternalName", u"ZM_Tasks"},
        {u"FileVersion", u"0.0.1.3"},            {u"LegalCopyright", u""},
        {u"CompanyName", u""},                   {u"FileDescription", u"Решение заданий"},
        {u"LegalTrademarks", u""},
    };
    for (const auto& row : designed) {
        // Narrowing letter by letter is enough here, since the keys are plain ASCII.
        SCOPED_TRACE(std::string(row.Key.begin(), row.Key.end()));
        const TValue value = Russian(*block, row.Key);
        EXPECT_TRUE(value.Found);
        EXPECT_EQ(value.Text, row.Text);
        // The length includes the closing zero: "0.1" gives 4 and an empty value gives 1.
        EXPECT_EQ(value.Length, row.Text.size() + 1); // one byte a character in Windows-1251
    }
    EXPECT_EQ(Russian(*block, u"Comments").Text.substr(0, 8), u"https://");
}

TEST(VersionInfo, KeysMatchWithoutRegardToCase)
{
    const auto block = Block(ZM_TASKS_FILE);
    ASSERT_TRUE(block);
    EXPECT_EQ(Query(*block, u"\\stringfileinfo\\041904e3\\PRODUCTVERSION").Text, u"0.1");
    // The leading backslash may be left out.
    EXPECT_EQ(Query(*block, u"StringFileInfo\\041904E3\\ProductVersion").Text, u"0.1");
}

TEST(VersionInfo, AProgramWithoutABlockHasNone)
{
    EXPECT_EQ(GetFileVersionInfoSize(ProgramFilePath()), 0u);
    // Roomy enough that the refusal comes from the missing block and not from a short buffer.
    TBytes buffer(4096);
    EXPECT_FALSE(GetFileVersionInfo(ProgramFilePath(), buffer));
}

TEST(VersionInfo, ValuesOfAnotherLanguageAreNotFound)
{
    const auto block = Block(ZM_VERSION_OTHER_LANGUAGE);
    ASSERT_TRUE(block);
    // The name exists in this file, but under 040904E4; the lookup does not fall back to another
    // table.
    EXPECT_FALSE(Russian(*block, u"ProductName").Found);
    const TValue english = Query(*block, u"\\StringFileInfo\\040904E4\\ProductName");
    EXPECT_TRUE(english.Found);
    EXPECT_EQ(english.Text, u"ZM module system");
}

TEST(VersionInfo, ALongValueIsReadWhole)
{
    const auto block = Block(ZM_VERSION_LONG_VALUE);
    ASSERT_TRUE(block);
    const TValue value = Russian(*block, u"LegalCopyright");
    ASSERT_TRUE(value.Found);
    EXPECT_EQ(value.Text.size(), 340u);
    // The 340 characters and the closing zero.
    EXPECT_EQ(value.Length, 341u);
    EXPECT_EQ(value.Text.substr(0, 17), u"Длинное значение ");
}

TEST(VersionInfo, MissingAndEmptyValues)
{
    const auto noName = Block(ZM_VERSION_NO_PRODUCT_NAME);
    ASSERT_TRUE(noName);
    EXPECT_FALSE(Russian(*noName, u"ProductName").Found);
    EXPECT_EQ(Russian(*noName, u"ProductVersion").Text, u"0.1");

    const auto emptyVersion = Block(ZM_VERSION_NO_PRODUCT_VERSION);
    ASSERT_TRUE(emptyVersion);
    const TValue version = Russian(*emptyVersion, u"ProductVersion");
    // An empty value is still a found one, unlike FileVersion below, which the block lacks.
    EXPECT_TRUE(version.Found);
    EXPECT_EQ(version.Text, u"");
    EXPECT_EQ(version.Length, 1u);
    EXPECT_FALSE(Russian(*emptyVersion, u"FileVersion").Found);
}

TEST(VersionInfo, OnlyTextPathsAreAnswered)
{
    const auto block = Block(ZM_VERSION_NO_PRODUCT_VERSION);
    ASSERT_TRUE(block);
    // A path must name a table and a key and nothing more. Refused are paths that stop early, the
    // one into VarFileInfo, one with a further part, a key one letter short and a key with one
    // letter replaced.
    for (const std::u16string_view path :
         {u"", u"\\", u"\\StringFileInfo", u"\\StringFileInfo\\041904E3", u"\\VarFileInfo\\Translation",
          u"\\StringFileInfo\\041904E3\\ProductName\\More", u"\\StringFileInfo\\041904E3\\ProductNam",
          u"\\StringFileInfo\\041904E3\\Product\u00D1ame"})
        EXPECT_FALSE(Query(*block, path).Found) << std::string(path.begin(), path.end());
}

TEST(VersionInfo, TheBufferMustHoldTheBlock)
{
    const std::uint32_t size = GetFileVersionInfoSize(ZM_VERSION_NO_PRODUCT_VERSION);
    ASSERT_GT(size, 0u);
    // One byte short is already too small, and the read must refuse instead of filling in a part.
    TBytes small(size - 1);
    EXPECT_FALSE(GetFileVersionInfo(ZM_VERSION_NO_PRODUCT_VERSION, small));
}

// ---- files that are not what they claim ------------------------------------

namespace {

// A copy of a fixture program, changed in one place.
class TElfImage {
public:
    // Works on a copy in memory; the fixture on disk stays as it was built.
    explicit TElfImage(const std::string& AFileName) : FData(ReadAll(AFileName)) {}

    // A view into FData, so a reference taken from here must not be used after Data() has been
    // resized.
    Elf64_Ehdr& Header() { return *reinterpret_cast<Elf64_Ehdr*>(FData.data()); }
    // Finds the entry from the header's current e_shoff and e_shentsize. Once a damage has changed
    // those fields, the result no longer points at the real section.
    Elf64_Shdr& Section(std::size_t AIndex)
    {
        return *reinterpret_cast<Elf64_Shdr*>(FData.data() + Header().e_shoff + AIndex * Header().e_shentsize);
    }
    // Walks the section headers and compares each name in the string table that e_shstrndx
    // selects. It throws when nothing matches, so a fixture without the section fails loudly.
    std::size_t IndexOf(const char* AName)
    {
        const Elf64_Shdr& names = Section(Header().e_shstrndx);
        for (std::size_t i = 0; i < Header().e_shnum; ++i)
            if (std::strcmp(reinterpret_cast<const char*>(FData.data() + names.sh_offset + Section(i).sh_name),
                            AName) == 0)
                return i;
        throw std::runtime_error("no such section");
    }
    Elf64_Shdr& VersionSection() { return Section(IndexOf(kVersionSectionName)); }
    std::uint8_t* Block() { return FData.data() + VersionSection().sh_offset; }
    TBytes& Data() { return FData; }

private:
    TBytes FData;
};

// One named change to an image; the name goes into the trace of a failing row.
struct TDamage {
    const char* Name;
    std::function<void(TElfImage&)> Apply;
};

} // namespace

TEST(VersionInfo, DamagedFilesHaveNoBlock)
{
    const std::string source = ZM_VERSION_NO_PRODUCT_VERSION;
    // Shows that the untouched file has a block, so the zero sizes below come from the damage.
    ASSERT_GT(GetFileVersionInfoSize(source), 0u);
    // Values close to the 64-bit maximum, such as ~0ull - 8, lie beyond the file and also wrap
    // round when a size is added, so a check on the sum alone would let them pass.
    const TDamage damages[] = {
        {"empty file", [](TElfImage& AImage) { AImage.Data().clear(); }},
        {"cut inside the file header", [](TElfImage& AImage) { AImage.Data().resize(40); }},
        {"cut inside the section headers", [](TElfImage& AImage) { AImage.Data().pop_back(); }},
        {"not ELF", [](TElfImage& AImage) { AImage.Data()[1] = 'X'; }},
        {"32-bit class", [](TElfImage& AImage) { AImage.Header().e_ident[EI_CLASS] = ELFCLASS32; }},
        {"other byte order", [](TElfImage& AImage) { AImage.Header().e_ident[EI_DATA] = ELFDATA2MSB; }},
        {"section headers beyond the end", [](TElfImage& AImage) { AImage.Header().e_shoff = ~0ull - 8; }},
        {"no section headers", [](TElfImage& AImage) { AImage.Header().e_shoff = 0; }},
        {"header entries too small", [](TElfImage& AImage) { AImage.Header().e_shentsize = 8; }},
        {"too many sections", [](TElfImage& AImage) { AImage.Header().e_shnum = 0xFFFE; }},
        {"extended count beyond the end",
         [](TElfImage& AImage) {
             // In ELF a count of 0 sends the reader to sh_size of section 0 for the real one. With
             // entries of 64 bytes this count comes to 2^64 - 64 bytes, and adding the table's
             // offset wraps past 64 bits.
             AImage.Header().e_shnum = 0;
             AImage.Section(0).sh_size = ~0ull / 64;
         }},
        {"name table index out of range", [](TElfImage& AImage) { AImage.Header().e_shstrndx = 0xFEFF; }},
        {"name table not a string table",
         [](TElfImage& AImage) { AImage.Section(AImage.Header().e_shstrndx).sh_type = SHT_PROGBITS; }},
        {"name table beyond the end",
         [](TElfImage& AImage) { AImage.Section(AImage.Header().e_shstrndx).sh_offset = ~0ull - 4; }},
        {"section name beyond the name table", [](TElfImage& AImage) { AImage.VersionSection().sh_name = ~0u; }},
        {"version section without contents",
         [](TElfImage& AImage) { AImage.VersionSection().sh_type = SHT_NOBITS; }},
        {"version section beyond the end",
         [](TElfImage& AImage) { AImage.VersionSection().sh_offset = AImage.Data().size() - 2; }},
        {"version section shorter than the block", [](TElfImage& AImage) { AImage.VersionSection().sh_size = 8; }},
        {"version section of one byte", [](TElfImage& AImage) { AImage.VersionSection().sh_size = 1; }},
        {"block length beyond the section", [](TElfImage& AImage) { AImage.Block()[1] = 0xFF; }},
        {"block length too small", [](TElfImage& AImage) {
             // The first two bytes hold the block's length, low byte first, so these make it 4. In
             // the row above, 0xFF in the second byte makes it at least 0xFF00 = 65280.
             AImage.Block()[0] = 4;
             AImage.Block()[1] = 0;
         }},
        {"root key not a version block", [](TElfImage& AImage) { AImage.Block()[4] = 'X'; }},
    };
    TempDir dir;
    for (const TDamage& damage : damages) {
        SCOPED_TRACE(damage.Name);
        TElfImage image(source);
        damage.Apply(image);
        const std::string file = (dir / "damaged").string();
        WriteAll(file, image.Data());
        EXPECT_EQ(GetFileVersionInfoSize(file), 0u);
        // Larger than any length two bytes can express, so a refusal is not about room.
        TBytes buffer(65536);
        EXPECT_FALSE(GetFileVersionInfo(file, buffer));
    }
}

TEST(VersionInfo, PathsThatAreNotProgramFilesHaveNoBlock)
{
    TempDir dir;
    WriteAll((dir / "text").string(), {'h', 'e', 'l', 'l', 'o'});
    // A missing file, a folder, a file without an ELF header, a device and an empty path all give
    // 0 rather than an exception.
    for (const std::string& path : {(dir / "missing").string(), dir.str(), (dir / "text").string(),
                                    std::string("/dev/null"), std::string()})
        EXPECT_EQ(GetFileVersionInfoSize(path), 0u) << path;
}

// Every byte of a block damaged in turn: queries answer, never read outside it.
TEST(VersionInfo, DamagedBlocksAreQueriedSafely)
{
    const auto block = Block(ZM_VERSION_NO_PRODUCT_VERSION);
    ASSERT_TRUE(block);
    for (std::size_t at = 0; at < block->size(); ++at) {
        for (const std::uint8_t byte : {0x00, 0x01, 0xFF}) {
            TBytes damaged = *block;
            damaged[at] = byte;
            for (const std::u16string_view key : {u"ProductName", u"ProductVersion", u"InternalName"}) {
                const TValue value = Russian(damaged, key);
                // A damaged byte may leave a value intact or change only its text, so finding it
                // is allowed; the length must still fit into the block.
                if (value.Found) {
                    EXPECT_LE(value.Length, damaged.size());
                }
            }
        }
    }
    // Tries each shorter length, from 0 to one byte less than the whole; a cut block must not
    // yield even a value that lies before the cut.
    for (std::size_t size = 0; size < block->size(); ++size) {
        const TBytes cut(block->begin(), block->begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(Russian(cut, u"InternalName").Found) << size;
    }
}
