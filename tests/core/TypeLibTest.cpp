// The look-up of a registered type library: the installed description is
// found in the data folders in their order, accepted only with the library's
// identifier and a compatible version on every interface, and anything else
// (absent, wrong, malformed, oversized, not a regular file) is passed over.
#include "core/TypeLib.h"
#include "core/ZM_Core_TLB.h"

#include "CoreTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kId = "{D0B9FDBE-3D5A-46E2-ADD2-1541630890DE}";

std::string Interface(const std::string& AName, const std::string& AId = kId, const std::string& AVersion = "0.1")
{
    return "  <interface name=\"" + AName + "\">\n"
           "    <annotation name=\"ZM.TypeLib.Id\" value=\"" + AId + "\"/>\n"
           "    <annotation name=\"ZM.TypeLib.Version\" value=\"" + AVersion + "\" />\n"
           "    <method name=\"RegisterModule\"><arg name=\"AId\" type=\"i\" direction=\"in\"/></method>\n"
           "  </interface>\n";
}

std::string Description(const std::string& AInterfaces)
{
    return "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
           "<!-- the core of the ZM module system -->\n"
           "<node>\n" + AInterfaces + "</node>\n";
}

const std::string kGood = Description(Interface("ZM.Core.IService_Common") + Interface("ZM.Core.ICore_Work"));

class TypeLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (FDir / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", ((FDir / "local").string() + ":" + (FDir / "system").string()).c_str(), 1);
        fs::create_directories(FDir / "prefix/bin");
    }

    // The description file under the data folder ADataDir of the test.
    fs::path Place(const std::string& ADataDir)
    {
        const fs::path dir = FDir / ADataDir / "dbus-1/interfaces";
        fs::create_directories(dir);
        return dir / "ZM.Core.xml";
    }

    void Install(const std::string& ADataDir, const std::string& AText)
    {
        std::ofstream(Place(ADataDir), std::ios::binary) << AText;
    }

    ComPtr<ITypeLib> Load(const TRegTypeLib& ALib = ZM_Core_TLB)
    {
        ComPtr<ITypeLib> typeLib;
        const HRESULT status = LoadRegTypeLib(ALib, 0, (FDir / "prefix/bin/").string(), typeLib);
        EXPECT_EQ(status, typeLib ? S_OK : TYPE_E_LIBNOTREGISTERED);
        return typeLib;
    }

    // The file a library was read from, or "" for none.
    static std::string PathOf(const ComPtr<ITypeLib>& ATypeLib)
    {
        std::string path;
        if (ATypeLib) ATypeLib->GetPath(path);
        return path.empty() ? path : fs::weakly_canonical(path).string();
    }

    std::string PlaceOf(const std::string& ADataDir) { return fs::weakly_canonical(Place(ADataDir)).string(); }

    TempDir FDir;
};

struct TContentCase {
    const char* Name;
    std::string Text;
    bool Accepted;
};

void PrintTo(const TContentCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class DescriptionTest : public TypeLibTest, public ::testing::WithParamInterface<TContentCase> {};

TEST_P(DescriptionTest, AcceptedOnlyWithTheLibrarysIdAndVersion)
{
    Install("home", GetParam().Text);
    EXPECT_EQ(bool(Load()), GetParam().Accepted);
}

const std::string kBusOwn = "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                            "    <method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method>\n"
                            "  </interface>\n";

INSTANTIATE_TEST_SUITE_P(
    Contents, DescriptionTest,
    ::testing::Values(
        TContentCase{"Good", kGood, true},
        TContentCase{"LowerCaseId", Description(Interface("ZM.Core.ICore_Work", "{d0b9fdbe-3d5a-46e2-add2-1541630890de}")),
                     true},
        TContentCase{"NewerMinorVersion", Description(Interface("ZM.Core.ICore_Work", kId, "0.2")), true},
        TContentCase{"BusOwnInterfacePassedOver", Description(kBusOwn + Interface("ZM.Core.ICore_Work")), true},
        TContentCase{"WrongId",
                     Description(Interface("ZM.Core.ICore_Work", "{D0B9FDBE-3D5A-46E2-ADD2-1541630890DF}")), false},
        TContentCase{"OneInterfaceOfAnotherLibrary",
                     Description(Interface("ZM.Core.ICore_Info") +
                                 Interface("ZM.Core.ICore_Work", "{00000000-0000-0000-0000-000000000001}")),
                     false},
        TContentCase{"OlderMinorVersion", Description(Interface("ZM.Core.ICore_Work", kId, "0.0")), false},
        TContentCase{"OtherMajorVersion", Description(Interface("ZM.Core.ICore_Work", kId, "1.1")), false},
        TContentCase{"VersionNotANumber", Description(Interface("ZM.Core.ICore_Work", kId, "0.1beta")), false},
        TContentCase{"IdNotAGuid", Description(Interface("ZM.Core.ICore_Work", "D0B9FDBE")), false},
        TContentCase{"NoAnnotations",
                     Description("  <interface name=\"ZM.Core.ICore_Work\"><method name=\"RegisterModule\"/>"
                                 "</interface>\n"),
                     false},
        TContentCase{"OnlyTheBusOwnInterface", Description(kBusOwn), false},
        TContentCase{"NoInterface", Description(""), false},
        TContentCase{"Empty", "", false},
        TContentCase{"PlainText", "ZM.TypeLib.Id {D0B9FDBE-3D5A-46E2-ADD2-1541630890DE} 0.1", false},
        TContentCase{"UnclosedTag", kGood.substr(0, kGood.find("<annotation") + 20), false},
        TContentCase{"NotUtf8", Description(Interface("ZM.Core.\xff\xfe")) + "\xc0", true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TypeLibTest, FoundDescriptionTellsItsLibraryAndInterfaces)
{
    Install("home", kGood);
    const ComPtr<ITypeLib> typeLib = Load();
    ASSERT_TRUE(typeLib);
    EXPECT_TRUE(IsCoreTypeLib(*typeLib));
    std::vector<std::u16string> names;
    ASSERT_EQ(typeLib->GetInterfaceNames(names), S_OK);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"ZM.Core.IService_Common", u"ZM.Core.ICore_Work"}));
    EXPECT_EQ(PathOf(typeLib), PlaceOf("home"));
}

TEST_F(TypeLibTest, DataFoldersSearchedInOrderAndUnacceptableFilesPassedOver)
{
    struct TCase {
        std::vector<std::pair<std::string, std::string>> Installed; // data folder, text
        std::string Found;                                          // data folder, "" for none
    };
    const std::string wrong = Description(Interface("ZM.Core.ICore_Work", kId, "2.0"));
    const TCase cases[] = {
        {{{"prefix/share", kGood}, {"home", kGood}, {"system", kGood}}, "prefix/share"},
        {{{"home", kGood}, {"local", kGood}}, "home"},
        {{{"local", kGood}, {"system", kGood}}, "local"},
        {{{"system", kGood}}, "system"},
        {{{"prefix/share", wrong}, {"home", "<node"}, {"system", kGood}}, "system"},
        {{{"prefix/share", wrong}, {"local", wrong}}, ""},
        {{}, ""},
    };
    for (const TCase& c : cases) {
        for (const char* dir : {"prefix/share", "home", "local", "system"}) fs::remove_all(FDir / dir);
        for (const auto& [dir, text] : c.Installed) Install(dir, text);
        const ComPtr<ITypeLib> typeLib = Load();
        EXPECT_EQ(PathOf(typeLib), c.Found.empty() ? "" : PlaceOf(c.Found))
            << "expected in " << c.Found;
    }
}

TEST_F(TypeLibTest, UnsetDataFoldersFallBackToTheStandardOnes)
{
    setenv("HOME", (FDir / "user").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    Install("user/.local/share", kGood);
    EXPECT_EQ(PathOf(Load()), PlaceOf("user/.local/share"));
}

TEST_F(TypeLibTest, NotARegularFileOrTooLargeIsPassedOver)
{
    ASSERT_EQ(mkfifo(Place("prefix/share").c_str(), 0600), 0); // opening it must not wait for a writer
    fs::create_directories(Place("home")); // a folder of that name
    Install("local", Description(std::string(2 << 20, ' ') + Interface("ZM.Core.ICore_Work")));
    EXPECT_FALSE(Load());
    Install("system", kGood);
    EXPECT_EQ(PathOf(Load()), PlaceOf("system"));
}

TEST_F(TypeLibTest, OtherLibrariesAreLookedUpUnderTheirOwnFile)
{
    Install("home", kGood);
    const TRegTypeLib other{LIBID_ZM_Core, 0, 1, "ZM.Other.xml"};
    EXPECT_FALSE(Load(other));
    const TRegTypeLib newer{LIBID_ZM_Core, 0, 2, "ZM.Core.xml"};
    EXPECT_FALSE(Load(newer));
}

} // namespace
