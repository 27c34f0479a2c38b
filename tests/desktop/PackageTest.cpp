// The Debian package that `cpack -G DEB` makes of this build, looked into
// without installing it: its name and fields, its dependencies (the shared
// libraries found by dpkg-shlibdeps), its files under /usr with their owners
// and modes, the installed paths its activation files and menu entry name,
// its stripped program still carrying the version block the About box
// shows, its documentation, and lintian's verdict on it.
#include "platform/VersionInfo.h"

#include "Installed.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#ifndef ZM_CPACK_COMMAND
#error "the build names cpack"
#endif

namespace {

// One entry of `dpkg-deb --contents`: its mode and owner, by its path.
struct TEntry {
    // The mode as the listing prints it, such as "-rwxr-xr-x".
    std::string Mode;
    // User and group joined by a slash, such as "root/root".
    std::string Owner;
};

// Directories are left out, so the keys can be compared with a list of files. A listing without
// entries gives an empty map, which the comparison with the expected files then reports.
std::map<std::string, TEntry> Contents(const fs::path& APackage)
{
    std::map<std::string, TEntry> entries;
    std::istringstream lines(RunCommand({"dpkg-deb", "--contents", APackage.string()}).Output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        // Fields are split at blanks, so a path containing one would be cut at it. None of the
        // expected paths does.
        fields >> mode >> owner >> size >> date >> time >> path;
        if (mode.empty() || mode[0] == 'd') continue;
        // The archive's leading "./" is dropped: "./usr/bin/zm-core" is stored under
        // "usr/bin/zm-core".
        entries[path.substr(path.rfind("./", 0) == 0 ? 2 : 0)] = {mode, owner};
    }
    return entries;
}

std::string Field(const fs::path& APackage, const std::string& AName)
{
    // The tool ends its output with a newline, which would spoil exact comparisons. Line breaks
    // inside a value of several lines, such as a description, are kept.
    std::string value = RunCommand({"dpkg-deb", "--field", APackage.string(), AName}).Output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// The package is built once for the whole suite and kept in static members, since packing is far
// slower than looking into the result. The tests only read it, and those that need its files
// unpack them into folders of their own.
class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Returning here leaves FDir null, which SetUp takes as the sign to skip each test.
        if (!IsOnPath("dpkg-deb") || !IsOnPath("dpkg-shlibdeps")) return;
        FDir = new TempDir;
        // With -B both the package and the packing tool's working files go into the temporary
        // folder and not into the build.
        const TCommandResult made = RunCommand({ZM_CPACK_COMMAND, "-G", "DEB", "--config",
                                                std::string(ZM_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                                                (FDir->path() / "out").string()},
                                               Confined(FDir->path() / "outside"));
        FMade = made.Output;
        // This does not descend into subfolders, so only packages at the top of the output folder
        // are counted.
        for (const fs::directory_entry& entry : fs::directory_iterator(FDir->path() / "out"))
            if (entry.path().extension() == ".deb") FPackages.push_back(entry.path());
    }
    static void TearDownTestSuite()
    {
        // After a skipped suite the pointer is null, and deleting null does nothing.
        delete FDir;
        FDir = nullptr;
    }
    void SetUp() override
    {
        if (!FDir) GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is not installed (./test installs dpkg-dev)";
        // Exactly one package is required; with none or several, the packing tool's output is
        // shown as the explanation.
        ASSERT_EQ(FPackages.size(), 1u) << FMade;
    }

    // Valid only after SetUp has passed, because front() needs a list that is not empty.
    static const fs::path& Package() { return FPackages.front(); }

    static inline TempDir* FDir = nullptr;
    static inline std::vector<fs::path> FPackages;
    static inline std::string FMade;
};

TEST_F(PackageTest, NameVersionAndFields)
{
    const std::string architecture = Field(Package(), "Architecture");
    EXPECT_EQ(Package().filename(), "zm-tasks_0.0.1.3_" + architecture + ".deb");
    // The tool's output ends in a newline, so it is cut to the field's length: "amd64\n" becomes
    // "amd64".
    EXPECT_EQ(architecture, RunCommand({"dpkg", "--print-architecture"}).Output.substr(0, architecture.size()));
    EXPECT_EQ(Field(Package(), "Package"), "zm-tasks");
    EXPECT_EQ(Field(Package(), "Version"), "0.0.1.3");
    EXPECT_EQ(Field(Package(), "Section"), "utils");
    EXPECT_FALSE(Field(Package(), "Maintainer").empty());
    EXPECT_NE(Field(Package(), "Description").find("ZM_Tasks"), std::string::npos);
}

TEST_F(PackageTest, DependsOnTheLibrariesItLinksAndWhatQtLoads)
{
    std::set<std::string> depends;
    std::istringstream list(Field(Package(), "Depends"));
    for (std::string entry; std::getline(list, entry, ',');) {
        std::smatch name;
        // The name ends at the first character a package name cannot hold: " libc6 (>= 2.34)"
        // gives "libc6". Of alternatives joined by "|" only the first is taken.
        ASSERT_TRUE(std::regex_search(entry, name, std::regex("^\\s*([a-z0-9.+-]+)"))) << entry;
        depends.insert(name[1]);
    }
    for (const char* needed : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6",
                               "libqt6network6"})
        EXPECT_TRUE(depends.count(needed)) << needed << " missing from " << Field(Package(), "Depends");
    // Only what runs the program: nothing of the build or of its tests.
    for (const std::string& name : depends)
        EXPECT_FALSE(name.ends_with("-dev") || name.find("gtest") != std::string::npos ||
                     name.find("benchmark") != std::string::npos || name.find("test6") != std::string::npos)
            << name;
    // The set above holds bare names, so the lower version bound is looked for in the field's own
    // text.
    EXPECT_NE(Field(Package(), "Depends").find("libc6 (>= "), std::string::npos);
    // As a recommendation and not a dependency, the session bus does not keep the package from
    // being installed where there is none.
    EXPECT_EQ(Field(Package(), "Recommends"), "default-dbus-session-bus | dbus-session-bus");
}

TEST_F(PackageTest, FilesUnderUsrOwnedByRootWithTheirModes)
{
    const std::map<std::string, TEntry> contents = Contents(Package());
    std::set<std::string> files;
    for (const auto& [path, entry] : contents) {
        files.insert(path);
        EXPECT_EQ(entry.Owner, "root/root") << path;
        // Only programs may be executable; everything else must be readable by all and writable by
        // root alone.
        EXPECT_EQ(entry.Mode, path.rfind("usr/bin/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--") << path;
    }
    std::set<std::string> expected;
    // The expected paths are relative to the prefix, which is /usr in the package: "bin/zm-core"
    // becomes "usr/bin/zm-core".
    for (const std::string& file : ExpectedFiles()) expected.insert("usr/" + file);
    EXPECT_EQ(files, expected);
}

TEST_F(PackageTest, InstalledPathsNamedAndTheProgramStrippedWithItsVersionBlock)
{
    TempDir root;
    // Extracting unpacks the files without registering the package or running its scripts, so it
    // needs no root rights and leaves the system as it was.
    ASSERT_TRUE(RunCommand({"dpkg-deb", "--extract", Package().string(), root.str()}).Succeeded());
    const fs::path share = root / "usr/share";
    // The files must name the final /usr/bin, not the folder the package was put together in. That
    // path has no blank, so it stands unquoted.
    EXPECT_EQ(KeyValue(share / "applications" / (kDesktopId + ".desktop"), "Exec"), "/usr/bin/ZM_Tasks --data-home");
    for (const auto& [server, program] : {std::pair{ZM_CORE_EXE, "zm-core"}, std::pair{ZM_LOGSYSTEM_EXE, "zm-logsystem"}})
        for (const std::string& name : BusNames(server))
            EXPECT_EQ(KeyValue(share / "dbus-1/services" / (name + ".service"), "Exec"), std::string("/usr/bin/") + program);

    const std::string program = (root / "usr/bin/ZM_Tasks").string();
    const TCommandResult sections = RunCommand({"objdump", "--section-headers", program});
    EXPECT_EQ(sections.Output.find(".debug_info"), std::string::npos);
    // Stripping removes sections from the program file; a size above zero shows that the version
    // block is not among them.
    EXPECT_GT(GetFileVersionInfoSize(program), 0u);
}

// The changelog's latest entry is this version, the manual pages and the
// README read back, and the copyright names the licence.
TEST_F(PackageTest, DocumentationOfThisVersion)
{
    TempDir root;
    ASSERT_TRUE(RunCommand({"dpkg-deb", "--extract", Package().string(), root.str()}).Succeeded());
    const fs::path doc = root / "usr/share/doc/zm-tasks";
    const TCommandResult changelog = RunCommand({"gzip", "-dc", (doc / "changelog.gz").string()});
    ASSERT_TRUE(changelog.Succeeded());
    EXPECT_EQ(changelog.Output.substr(0, changelog.Output.find('\n')),
              "zm-tasks (" + Field(Package(), "Version") + ") unstable; urgency=medium");
    // The newlines on both sides make this match a whole line, so a longer licence name that
    // begins the same way does not pass.
    EXPECT_NE(ReadBytes(doc / "copyright").find("\nLicense: Expat\n"), std::string::npos);
    EXPECT_EQ(RunCommand({"gzip", "-dc", (doc / "README.md.gz").string()}).Output,
              ReadBytes(fs::path(ZM_SOURCE_DIR) / "README.md"));
    for (const char* program : {"ZM_Tasks", "zm-core", "zm-logsystem"}) {
        const TCommandResult page = RunCommand({"gzip", "-dc", (root / "usr/share/man/man1" / (std::string(program) + ".1.gz")).string()});
        EXPECT_TRUE(page.Succeeded()) << program;
        // Tools that index manual pages take the short description from this section.
        EXPECT_NE(page.Output.find(".SH NAME\n"), std::string::npos) << program;
    }
}

// Errors fail the package; what lintian says besides is printed, so a new
// warning shows in the test's output.
TEST_F(PackageTest, LintianFindsNoError)
{
    if (!IsOnPath("lintian")) GTEST_SKIP() << "lintian is not installed (./test installs it)";
    // Without this option lintian cuts off long runs of the same tag, and some lines would be
    // missing from the output.
    const TCommandResult lint = RunCommand({"lintian", "--no-tag-display-limit", Package().string()});
    std::istringstream lines(lint.Output);
    std::vector<std::string> errors;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("E: ", 0) == 0) errors.push_back(line);
        else if (line.rfind("W: ", 0) == 0) std::cout << "lintian: " << line << "\n";
    }
    // Comparing with an empty list makes a failure print the error lines themselves.
    EXPECT_EQ(errors, std::vector<std::string>{}) << lint.Output;
    // The exit status also catches a run in which lintian itself failed without printing an error
    // line.
    EXPECT_TRUE(lint.Succeeded()) << lint.Output;
}

} // namespace
