/*
 * Finds the version block in an ELF program file and answers text queries on it. ReadBlock goes
 * through TFile and TSectionTable to the named section, reads as many bytes as the root node's own
 * length says and keeps them only if ParseRoot accepts them. VerQueryValue works on such bytes
 * alone, walking from the root through a string table to one value, which DecodeCodePage turns
 * into UTF-16. Nodes and path parts are views, so the block and the query must outlive them.
 */
#include "platform/VersionInfo.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <iconv.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// ---- the program file ------------------------------------------------------

// A regular file read by offset; every read is checked against the file's end,
// so a truncated or garbled file gives false and never a read past it.
class TFile {
public:
    explicit TFile(const std::string& AFileName)
    {
        if (FFile.Open(AFileName, O_RDONLY).Ok()) FSize = static_cast<std::uint64_t>(FFile.Info().st_size);
    }

    bool IsOpen() const { return FFile.IsOpen(); }
    bool Holds(std::uint64_t AOffset, std::uint64_t ASize) const
    {
        // Subtracting instead of adding keeps a huge offset from wrapping round: with FSize 100,
        // offset 90 and size 20, the 20 is compared with 10 and refused.
        return AOffset <= FSize && ASize <= FSize - AOffset;
    }
    bool ReadAt(std::uint64_t AOffset, void* ADest, std::size_t ASize) const
    {
        if (!IsOpen() || !Holds(AOffset, ASize)) return false;
        auto* dest = static_cast<char*>(ADest);
        while (ASize > 0) {
            const ssize_t got = pread(FFile.Fd(), dest, ASize, static_cast<off_t>(AOffset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false; // the file shrank under us
            dest += got;
            AOffset += static_cast<std::uint64_t>(got);
            ASize -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    TRegularFile FFile;
    std::uint64_t FSize = 0;
};

struct TFileSpan {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

constexpr unsigned char kHostElfData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// The section headers of a 64-bit ELF file of this machine's byte order.
class TSectionTable {
public:
    // FCount stays 0 until the whole table is known to lie in the file, so after an early return
    // Find has nothing to walk and answers nullopt. The table keeps a reference to AFile, which
    // must outlive it.
    explicit TSectionTable(const TFile& AFile) : FFile(AFile)
    {
        Elf64_Ehdr header;
        if (!AFile.ReadAt(0, &header, sizeof header)) return;
        // The headers are copied straight into the Elf64 structures without swapping bytes, which
        // is why the class and the byte order must be the host's.
        if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
            header.e_ident[EI_DATA] != kHostElfData)
            return;
        if (header.e_shoff == 0 || header.e_shentsize < sizeof(Elf64_Shdr)) return;
        FOffset = header.e_shoff;
        FEntrySize = header.e_shentsize;
        // Section 0 carries the count and the string table index when they
        // do not fit the file header.
        Elf64_Shdr first;
        if (!AFile.ReadAt(FOffset, &first, sizeof first)) return;
        const std::uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
        const std::uint64_t names = header.e_shstrndx == SHN_XINDEX ? first.sh_link : header.e_shstrndx;
        // Dividing first keeps count * FEntrySize from overflowing, and so the sum with FOffset in
        // Header too.
        if (count > (UINT64_MAX - FOffset) / FEntrySize || !AFile.Holds(FOffset, count * FEntrySize))
            return;
        // Set before the names are looked up, because Header refuses an index that is not below
        // FCount; a bad name table takes it back to 0.
        FCount = count;
        if (!Header(names, FNames) || FNames.sh_type != SHT_STRTAB ||
            !AFile.Holds(FNames.sh_offset, FNames.sh_size))
            FCount = 0;
    }

    // The contents of the section named AName, if the file has one.
    std::optional<TFileSpan> Find(std::string_view AName) const
    {
        Elf64_Shdr section;
        for (std::uint64_t i = 0; i < FCount; ++i) {
            if (!Header(i, section) || !NameIs(section.sh_name, AName)) continue;
            if (section.sh_type == SHT_NOBITS || !FFile.Holds(section.sh_offset, section.sh_size))
                return std::nullopt;
            return TFileSpan{section.sh_offset, section.sh_size};
        }
        return std::nullopt;
    }

private:
    bool Header(std::uint64_t AIndex, Elf64_Shdr& AHeader) const
    {
        return AIndex < FCount && FFile.ReadAt(FOffset + AIndex * FEntrySize, &AHeader, sizeof AHeader);
    }

    bool NameIs(std::uint64_t AName, std::string_view AExpected) const
    {
        // The zero is compared too, so a longer name with the same beginning does not match.
        // ".zm_version" takes 12 bytes; a name of more than 63 characters does not fit the buffer
        // and is answered with false.
        const std::size_t size = AExpected.size() + 1; // with its terminating zero
        if (AName >= FNames.sh_size || FNames.sh_size - AName < size) return false;
        char text[64];
        if (size > sizeof text || !FFile.ReadAt(FNames.sh_offset + AName, text, size)) return false;
        return text[AExpected.size()] == '\0' && AExpected == std::string_view(text, AExpected.size());
    }

    const TFile& FFile;
    std::uint64_t FOffset = 0;
    std::uint64_t FEntrySize = 0;
    std::uint64_t FCount = 0;
    Elf64_Shdr FNames{};
};

// ---- the block's nodes -----------------------------------------------------

std::size_t Align4(std::size_t AOffset) { return (AOffset + 3) & ~std::size_t(3); }

// Put together byte by byte, so the little-endian block reads alike on a host of either byte
// order: the bytes 34 00 (hex) give 0x0034, which is 52. The caller makes sure that both bytes are
// there.
std::uint16_t Word(std::span<const std::uint8_t> ABlock, std::size_t AOffset)
{
    return static_cast<std::uint16_t>(ABlock[AOffset] | (ABlock[AOffset + 1] << 8));
}

struct TNode {
    std::string_view Key;
    std::span<const std::uint8_t> Value;
    std::size_t Children = 0; // offset of the first child
    std::size_t End = 0;
};

// The node at AOffset, which must end by ALimit.
std::optional<TNode> ParseNode(std::span<const std::uint8_t> ABlock, std::size_t AOffset, std::size_t ALimit)
{
    // The smallest node has 5 bytes: two 2-byte lengths and the zero of an empty key.
    if (ALimit > ABlock.size() || AOffset > ALimit || ALimit - AOffset < 5) return std::nullopt;
    const std::size_t length = Word(ABlock, AOffset);
    const std::size_t valueLength = Word(ABlock, AOffset + 2);
    if (length < 5 || length > ALimit - AOffset) return std::nullopt;
    TNode node;
    node.End = AOffset + length;
    const auto* keyBegin = ABlock.data() + AOffset + 4;
    const auto* keyEnd = static_cast<const std::uint8_t*>(std::memchr(keyBegin, 0, node.End - AOffset - 4));
    if (!keyEnd) return std::nullopt;
    node.Key = std::string_view(reinterpret_cast<const char*>(keyBegin), static_cast<std::size_t>(keyEnd - keyBegin));
    // Padding counts from the start of the block, not of the node, and is cut at the node's end,
    // where the last value may stop unpadded. For a root with a value of 52 bytes the key's zero
    // lies at 19, the value starts at 20 and the children at 72.
    const std::size_t value = std::min(Align4(static_cast<std::size_t>(keyEnd - ABlock.data()) + 1), node.End);
    if (valueLength > node.End - value) return std::nullopt;
    node.Value = ABlock.subspan(value, valueLength);
    node.Children = std::min(Align4(value + valueLength), node.End);
    return node;
}

bool SameKey(std::string_view AKey, std::u16string_view AName)
{
    if (AKey.size() != AName.size()) return false;
    for (std::size_t i = 0; i < AKey.size(); ++i) {
        const char16_t c = AName[i];
        if (c > 0x7F) return false;
        const auto lower = [](unsigned AChar) { return AChar >= 'A' && AChar <= 'Z' ? AChar + 32 : AChar; };
        if (lower(static_cast<unsigned char>(AKey[i])) != lower(c)) return false;
    }
    return true;
}

std::optional<TNode> FindChild(std::span<const std::uint8_t> ABlock, const TNode& AParent, std::u16string_view AKey)
{
    // A parsed child is at least 5 bytes long, so the walk moves forward. One that does not parse
    // ends the search, because its length is what leads to the next.
    for (std::size_t at = AParent.Children; at < AParent.End; at = Align4(at)) {
        const auto child = ParseNode(ABlock, at, AParent.End);
        if (!child) return std::nullopt;
        if (SameKey(child->Key, AKey)) return child;
        at = child->End;
    }
    return std::nullopt;
}

std::optional<TNode> ParseRoot(std::span<const std::uint8_t> ABlock)
{
    if (ABlock.size() < 2) return std::nullopt;
    // The root's own length is the limit, so bytes after it are left out; a length greater than
    // the block is refused by ParseNode.
    auto root = ParseNode(ABlock, 0, std::min<std::size_t>(ABlock.size(), Word(ABlock, 0)));
    if (!root || root->Key != "VS_VERSION_INFO") return std::nullopt;
    return root;
}

std::vector<std::u16string_view> SplitPath(std::u16string_view APath)
{
    std::vector<std::u16string_view> parts;
    // Empty parts are dropped, so the leading backslash adds none: "\StringFileInfo\041904E3\Name"
    // gives three parts.
    while (!APath.empty()) {
        const std::size_t slash = APath.find(u'\\');
        if (slash != 0) parts.push_back(APath.substr(0, slash));
        if (slash == std::u16string_view::npos) break;
        APath.remove_prefix(slash + 1);
    }
    return parts;
}

// ---- text values -----------------------------------------------------------

// The code page of a string table key "llllcccc" (hex), 0 when it is not one.
unsigned CodePageOf(std::string_view ATableKey)
{
    if (ATableKey.size() != 8) return 0;
    unsigned codePage = 0;
    // The first four characters, the language, are not looked at. For "041904E3" the digits 04E3
    // bring codePage to 0, 4, 78 and then 1251.
    for (const char c : ATableKey.substr(4)) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return 0;
        codePage = codePage * 16 + static_cast<unsigned>(digit);
    }
    return codePage;
}

std::string IconvName(unsigned ACodePage)
{
    if (ACodePage == 65001) return "UTF-8";
    return "CP" + std::to_string(ACodePage);
}

// AText in code page ACodePage as UTF-16; a byte the code page does not map
// becomes '?'. Nothing when the C library does not know the code page.
std::optional<std::u16string> DecodeCodePage(std::span<const std::uint8_t> AText, unsigned ACodePage)
{
    // Naming the byte order keeps iconv from putting a byte order mark before the text.
    const char* wide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    const iconv_t converter = iconv_open(wide, IconvName(ACodePage).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::u16string result(AText.size() + 1, u'\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(AText.data()));
    std::size_t inLeft = AText.size();
    std::size_t done = 0;
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(result.data() + done);
        std::size_t outLeft = (result.size() - done) * sizeof(char16_t);
        const std::size_t status = iconv(converter, &in, &inLeft, &out, &outLeft);
        // iconv moves in and inLeft past what it has converted even when it stops early, so the
        // next round goes on from there.
        done = result.size() - outLeft / sizeof(char16_t);
        if (status != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            result.resize(result.size() * 2);
            continue;
        }
        // An unmapped or incomplete sequence: one '?' and on past its first byte.
        if (done == result.size()) result.resize(result.size() * 2);
        result[done++] = u'?';
        ++in;
        --inLeft;
        // Puts the converter back into its initial state, so that the bad sequence does not affect
        // what follows it.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    result.resize(done);
    return result;
}

} // namespace

// ---- the calls -------------------------------------------------------------

namespace {

// The block inside AFile: the first node of the version section, read whole.
std::optional<std::vector<std::uint8_t>> ReadBlock(const std::string& AFileName)
{
    const TFile file(AFileName);
    if (!file.IsOpen()) return std::nullopt;
    const auto section = TSectionTable(file).Find(kVersionSectionName);
    if (!section || section->Size < 2) return std::nullopt;
    std::uint8_t head[2];
    if (!file.ReadAt(section->Offset, head, sizeof head)) return std::nullopt;
    // The root's length, not the section's size, tells how much to read, so padding at the
    // section's end stays out. Being 16 bits wide, it is at most 65535.
    const std::size_t length = Word(head, 0);
    if (length > section->Size) return std::nullopt;
    std::vector<std::uint8_t> block(length);
    if (!file.ReadAt(section->Offset, block.data(), block.size()) || !ParseRoot(block)) return std::nullopt;
    return block;
}

} // namespace

std::uint32_t GetFileVersionInfoSize(const std::string& AFileName)
{
    const auto block = ReadBlock(AFileName);
    return block ? static_cast<std::uint32_t>(block->size()) : 0;
}

bool GetFileVersionInfo(const std::string& AFileName, std::span<std::uint8_t> AData)
{
    // The block is read afresh, so its size is checked here again: the file may have changed since
    // the size was asked for.
    const auto block = ReadBlock(AFileName);
    if (!block || block->size() > AData.size()) return false;
    std::copy(block->begin(), block->end(), AData.begin());
    return true;
}

bool VerQueryValue(std::span<const std::uint8_t> ABlock, std::u16string_view ASubBlock, std::u16string& AText,
                   std::uint32_t& ALength)
{
    const auto path = SplitPath(ASubBlock);
    if (path.size() != 3 || !SameKey("StringFileInfo", path[0])) return false;
    const auto root = ParseRoot(ABlock);
    const auto strings = root ? FindChild(ABlock, *root, path[0]) : std::nullopt;
    const auto table = strings ? FindChild(ABlock, *strings, path[1]) : std::nullopt;
    const auto node = table ? FindChild(ABlock, *table, path[2]) : std::nullopt;
    if (!node) return false;
    const auto value = node->Value;
    // A value without a zero is taken whole. The bytes of "1.0" with their zero give a text of 3
    // characters and an ALength of 4.
    const auto zero = std::find(value.begin(), value.end(), std::uint8_t{0});
    auto text = DecodeCodePage(value.first(static_cast<std::size_t>(zero - value.begin())), CodePageOf(table->Key));
    if (!text) return false;
    AText = std::move(*text);
    ALength = static_cast<std::uint32_t>(value.size());
    return true;
}
