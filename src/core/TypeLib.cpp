/*
 * Finds the installed XML description of a type library and wraps what it declares in an ITypeLib.
 * LoadRegTypeLib walks the folders from DataDirs and tries the same file name in each;
 * LoadDescription turns every failure into null, so the walk goes on to the next folder.
 * ReadDescription parses the file, gathers its interfaces and accepts it only if BelongsTo agrees
 * for each one that is not the bus's own. The resulting TTypeLib keeps its own copies and needs
 * neither the file nor the tree afterwards.
 */
#include "core/TypeLib.h"

#include "platform/AnsiText.h"
#include "platform/RegularFile.h"
#include "xml/unXml.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Interface descriptions are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxDescriptionBytes = 1 << 20;
constexpr std::u16string_view kIdAnnotation = u"ZM.TypeLib.Id";
constexpr std::u16string_view kVersionAnnotation = u"ZM.TypeLib.Version";
constexpr std::u16string_view kBusOwnInterfaces = u"org.freedesktop.DBus.";

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvOr(const char* AName, std::string AFallback)
{
    const char* value = std::getenv(AName);
    return value && *value ? std::string(value) : std::move(AFallback);
}

// An empty folder stays empty; adding the slash would turn it into the root folder.
std::string WithSlash(std::string ADir)
{
    if (!ADir.empty() && ADir.back() != '/') ADir += '/';
    return ADir;
}

// The data folders in search order, each ending in '/'; relative XDG entries
// are ignored, as the base directory rules ask.
std::vector<std::string> DataDirs(const std::string& AProgramDir)
{
    std::vector<std::string> dirs;
    if (!AProgramDir.empty()) dirs.push_back(WithSlash(AProgramDir) + "../share/");
    const std::string home = EnvOr("HOME", "");
    // Without HOME the fallback is empty, and the test for a leading '/' below then drops the
    // entry.
    const std::string dataHome = EnvOr("XDG_DATA_HOME", home.empty() ? "" : WithSlash(home) + ".local/share");
    if (dataHome.starts_with('/')) dirs.push_back(WithSlash(dataHome));
    const std::string dataDirs = EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // Splits at colons: "/a:rel:/b" yields "/a/" and "/b/". After the last entry start becomes
    // size + 1, which ends the loop.
    for (std::size_t start = 0; start <= dataDirs.size();) {
        std::size_t end = dataDirs.find(':', start);
        if (end == std::string::npos) end = dataDirs.size();
        const std::string dir = dataDirs.substr(start, end - start);
        if (dir.starts_with('/')) dirs.push_back(WithSlash(dir));
        start = end + 1;
    }
    return dirs;
}

std::u16string Attribute(TVelkXmlNode1& ANode, std::u16string_view AName)
{
    std::u16string value;
    ANode.GetAttribute(AName, value);
    return value;
}

// The value of the <annotation name=AName value=...> child, or none.
std::optional<std::u16string> Annotation(TVelkXmlNode1& AInterface, std::u16string_view AName)
{
    // Only direct children are looked at, and the first annotation of that name wins.
    for (std::size_t i = 0; i < AInterface.ChildCount(); ++i) {
        TVelkXmlNode1* child = AInterface.Nodes().GetNode(static_cast<std::int64_t>(i));
        if (child->Name() == u"annotation" && Attribute(*child, u"name") == AName)
            return Attribute(*child, u"value");
    }
    return std::nullopt;
}

// "major.minor", both decimal.
std::optional<std::pair<unsigned, unsigned>> ParseVersion(std::u16string_view AText)
{
    // The split is at the first dot, so "1.2.3" leaves "2.3" as the minor part and fails on its
    // second dot.
    const std::size_t dot = AText.find(u'.');
    if (dot == std::u16string_view::npos) return std::nullopt;
    auto number = [](std::u16string_view ADigits) -> std::optional<unsigned> {
        // Five digits reach at most 99999, so value cannot overflow before the 0xFFFF check, which
        // keeps the result fit for the 16-bit fields of TTypeLibAttr.
        if (ADigits.empty() || ADigits.size() > 5) return std::nullopt;
        unsigned value = 0;
        for (char16_t c : ADigits) {
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        return value <= 0xFFFF ? std::optional<unsigned>(value) : std::nullopt;
    };
    const auto major = number(AText.substr(0, dot));
    const auto minor = number(AText.substr(dot + 1));
    if (!major || !minor) return std::nullopt;
    return std::pair{*major, *minor};
}

// AFound is written only on success. An interface lacking either annotation does not belong to the
// library.
bool BelongsTo(TVelkXmlNode1& AInterface, const TRegTypeLib& ALib, TTypeLibAttr& AFound)
{
    const auto id = Annotation(AInterface, kIdAnnotation);
    const auto version = Annotation(AInterface, kVersionAnnotation);
    if (!id || !version) return false;
    GUID libId;
    try {
        // A malformed identifier makes Parse throw; that rejects the interface like a foreign
        // identifier would.
        libId = GUID::Parse(WideToUtf8(*id));
    } catch (...) {
        return false;
    }
    const auto number = ParseVersion(*version);
    // When 1.2 is asked for, 1.2 and 1.5 pass, while 1.1 and 2.0 do not.
    if (libId != ALib.LibId || !number || number->first != ALib.MajorVersion || number->second < ALib.MinorVersion)
        return false;
    AFound = {libId, static_cast<std::uint16_t>(number->first), static_cast<std::uint16_t>(number->second), 0};
    return true;
}

// Every <interface> element of the tree, wherever the lenient parse put it.
std::vector<TVelkXmlNode1*> Interfaces(TVelkXmlNode1& ARoot)
{
    std::vector<TVelkXmlNode1*> found;
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack.
    std::vector<TVelkXmlNode1*> work{&ARoot};
    while (!work.empty()) {
        TVelkXmlNode1* node = work.back();
        work.pop_back();
        if (node->Name() == u"interface") found.push_back(node);
        // Children are pushed last to first so that the first is popped next; this keeps the names
        // in file order.
        for (std::size_t i = node->ChildCount(); i-- > 0;)
            work.push_back(node->Nodes().GetNode(static_cast<std::int64_t>(i)));
    }
    return found;
}

// A fixed snapshot of one description: the fields are set in the constructor and the getters only
// copy them out. Copying strings can throw, so those getters run inside ComGuard; the plain
// numbers of GetLibAttr need no guard.
class TTypeLib : public TInterfacedObject<ITypeLib> {
public:
    TTypeLib(TTypeLibAttr AAttr, std::string APath, std::vector<std::u16string> ANames)
        : FAttr(AAttr), FPath(std::move(APath)), FNames(std::move(ANames)) {}

    HRESULT GetLibAttr(TTypeLibAttr& AAttr) override
    {
        AAttr = FAttr;
        return S_OK;
    }
    HRESULT GetPath(std::string& APath) override
    {
        return ComGuard([&] { APath = FPath; });
    }
    HRESULT GetInterfaceNames(std::vector<std::u16string>& ANames) override
    {
        return ComGuard([&] { ANames = FNames; });
    }

private:
    TTypeLibAttr FAttr;
    std::string FPath;
    std::vector<std::u16string> FNames;
};

// The library described by the file at APath, or none when it is not ALib's.
ComPtr<ITypeLib> ReadDescription(const TRegTypeLib& ALib, const std::string& APath)
{
    TFileBytes text;
    if (!ReadWholeFile(APath, text, kMaxDescriptionBytes).Ok()) return nullptr;
    // The node pointers used below belong to this tree, so it must stay alive through the loop.
    const TXmlRoot root = TVelkXmlNode1::Create();
    if (!root->ParseElement(Utf8ToWide(text.View()))) return nullptr;

    TTypeLibAttr attr;
    std::vector<std::u16string> names;
    for (TVelkXmlNode1* node : Interfaces(*root)) {
        std::u16string name = Attribute(*node, u"name");
        if (name.starts_with(kBusOwnInterfaces)) continue;
        // One foreign or too old interface rejects the whole file, even after others were
        // accepted.
        if (!BelongsTo(*node, ALib, attr)) return nullptr;
        names.push_back(std::move(name));
    }
    // A file with no interfaces, or with only those of the bus, describes no library.
    if (names.empty()) return nullptr;
    return ComPtr<ITypeLib>(new TTypeLib(attr, APath, std::move(names)));
}

// A file that cannot be read as a description is passed over like a wrong one.
ComPtr<ITypeLib> LoadDescription(const TRegTypeLib& ALib, const std::string& APath) noexcept
{
    try {
        return ReadDescription(ALib, APath);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

HRESULT LoadRegTypeLib(const TRegTypeLib& ALib, std::uint32_t, const std::string& AProgramDir,
                       ComPtr<ITypeLib>& ATypeLib) noexcept
{
    // Clearing the output first means a caller never sees an earlier library beside a failure
    // status.
    ATypeLib.reset();
    return ComGuard([&]() -> HRESULT {
        for (const std::string& dir : DataDirs(AProgramDir)) {
            ATypeLib = LoadDescription(ALib, dir + "dbus-1/interfaces/" + std::string(ALib.FileName));
            // An unsuitable file in an early folder does not hide a suitable one in a later
            // folder.
            if (ATypeLib) return S_OK;
        }
        return TYPE_E_LIBNOTREGISTERED;
    });
}
