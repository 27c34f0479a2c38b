// Build tool of zm_version_block(): turns a version declaration into a C++
// source whose top-level assembly puts the version block into a section of
// its own (layout in src/platform/VersionInfo.h).
//
//   zm_version_block_tool <declaration> <output.cpp>
//
// The declaration is UTF-8: the first line is the string table key
// ("041904E3"), every further line "Key=Value". Values are stored in the
// table's code page; a character the code page lacks stops the build.
#include "platform/VersionInfo.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

struct TNode {
    std::string Key;
    TBytes Value;
    std::vector<TNode> Children;
};

void Pad4(TBytes& AOut)
{
    while (AOut.size() % 4 != 0) AOut.push_back(0);
}

void PutWord(TBytes& AOut, std::size_t AAt, std::size_t AValue)
{
    if (AValue > 0xFFFF) throw std::runtime_error("the version block is larger than 64 KiB");
    AOut[AAt] = static_cast<std::uint8_t>(AValue & 0xFF);
    AOut[AAt + 1] = static_cast<std::uint8_t>(AValue >> 8);
}

void PutDword(TBytes& AOut, std::uint32_t AValue)
{
    for (int i = 0; i < 4; ++i) AOut.push_back(static_cast<std::uint8_t>(AValue >> (8 * i)));
}

void Write(TBytes& AOut, const TNode& ANode)
{
    Pad4(AOut);
    const std::size_t start = AOut.size();
    AOut.resize(start + 4);
    AOut.insert(AOut.end(), ANode.Key.begin(), ANode.Key.end());
    AOut.push_back(0);
    Pad4(AOut);
    AOut.insert(AOut.end(), ANode.Value.begin(), ANode.Value.end());
    for (const TNode& child : ANode.Children) Write(AOut, child);
    PutWord(AOut, start, AOut.size() - start);
    PutWord(AOut, start + 2, ANode.Value.size());
}

unsigned CodePageOf(const std::string& ATableKey)
{
    if (ATableKey.size() != 8 || ATableKey.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::runtime_error("the table key must be eight hex digits: " + ATableKey);
    return static_cast<unsigned>(std::stoul(ATableKey.substr(4), nullptr, 16));
}

TBytes Encode(const std::string& AUtf8, unsigned ACodePage)
{
    const std::string target = ACodePage == 65001 ? "UTF-8" : "CP" + std::to_string(ACodePage);
    const iconv_t converter = iconv_open(target.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("unknown code page " + target);
    std::string out(AUtf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(AUtf8.data());
    std::size_t inLeft = AUtf8.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    const std::size_t status = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (status == static_cast<std::size_t>(-1))
        throw std::runtime_error("\"" + AUtf8 + "\" does not fit code page " + target);
    TBytes bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out.size() - outLeft));
    bytes.push_back(0);
    return bytes;
}

// "a.b.c.d" as the two 32-bit halves of a fixed version; missing parts are 0.
std::pair<std::uint32_t, std::uint32_t> FixedVersion(const std::string& AText)
{
    std::uint32_t parts[4] = {};
    std::istringstream in(AText);
    std::string part;
    for (int i = 0; i < 4 && std::getline(in, part, '.'); ++i) {
        try {
            parts[i] = static_cast<std::uint32_t>(std::stoul(part)) & 0xFFFF;
        } catch (const std::exception&) {
            break;
        }
    }
    return {parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

TBytes FixedFileInfo(const std::string& AFileVersion, const std::string& AProductVersion)
{
    const auto file = FixedVersion(AFileVersion);
    const auto product = FixedVersion(AProductVersion);
    TBytes out;
    for (const std::uint32_t value : {kVersionFixedSignature, 0x00010000u, file.first, file.second, product.first,
                                      product.second, 0x3Fu, 0u, 0u, 1u /* an application */, 0u, 0u, 0u})
        PutDword(out, value);
    return out;
}

TBytes BuildBlock(std::istream& ADeclaration)
{
    std::string tableKey;
    std::getline(ADeclaration, tableKey);
    const unsigned codePage = CodePageOf(tableKey);
    TNode table{tableKey, {}, {}};
    std::string line, fileVersion, productVersion;
    while (std::getline(ADeclaration, line)) {
        const std::size_t equals = line.find('=');
        if (equals == 0 || equals == std::string::npos) throw std::runtime_error("not Key=Value: " + line);
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
            std::string::npos)
            throw std::runtime_error("a key must be a plain ASCII name: " + key);
        if (key == "FileVersion") fileVersion = value;
        if (key == "ProductVersion") productVersion = value;
        table.Children.push_back({key, Encode(value, codePage), {}});
    }
    const std::uint32_t language = static_cast<std::uint32_t>(std::stoul(tableKey.substr(0, 4), nullptr, 16));
    TBytes translation;
    PutDword(translation, language | codePage << 16);
    const TNode root{"VS_VERSION_INFO",
                     FixedFileInfo(fileVersion, productVersion),
                     {{"StringFileInfo", {}, {table}}, {"VarFileInfo", {}, {{"Translation", translation, {}}}}}};
    TBytes block;
    Write(block, root);
    return block;
}

std::string AssemblySource(const TBytes& ABlock, const std::string& ADeclaration)
{
    std::ostringstream out;
    out << "// Generated by zm_version_block from " << ADeclaration << "; do not edit.\n"
        << "// Not loaded into memory: the block is read from the program file.\n"
        << "__asm__(\".pushsection " << kVersionSectionName << ",\\\"\\\",%progbits\\n\"\n";
    for (std::size_t i = 0; i < ABlock.size(); i += 16) {
        out << "        \".byte ";
        for (std::size_t j = i; j < ABlock.size() && j < i + 16; ++j)
            out << (j > i ? "," : "") << static_cast<unsigned>(ABlock[j]);
        out << "\\n\"\n";
    }
    out << "        \".popsection\\n\");\n";
    return out.str();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zm_version_block_tool <declaration> <output.cpp>\n");
        return 2;
    }
    try {
        std::ifstream declaration(argv[1], std::ios::binary);
        if (!declaration) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string source = AssemblySource(BuildBlock(declaration), argv[1]);
        std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
        output << source;
        if (!output.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zm_version_block_tool: %s\n", error.what());
        return 1;
    }
}
