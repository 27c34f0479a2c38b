// `cmake --install` into a prefix of the test's folder: every file in its
// place and nothing else, nothing written outside the prefix, the activation
// files and the menu entry naming the installed programs (also under a prefix
// with a blank), the desktop entry and the metainfo passing their validators,
// the bus starting the installed servers from those files, and the installed
// program, unable to write beside itself, logging into the user's state folder.
#include "platform/AnsiText.h"

#include "Installed.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <regex>
#include <string>
#include <sys/stat.h>

namespace {

// Each parameterized test installs the build afresh in SetUp, into a prefix inside its own
// temporary folder, so no test relies on files another one left. The tests then compare that tree
// with values drawn from the build itself: the expected file list, the bus names the servers
// print, the built interface file. Running the suite under two prefixes, one with a blank in its
// name, exercises the quoting in the generated files. The last test does its own install, because
// it changes the permissions of the tree before it runs the program there.
struct TPrefixCase {
    const char* Name;
    const char* Folder;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TPrefixCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const TPrefixCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

// The width and height a PNG file's header gives.
std::pair<int, int> PngSize(const fs::path& AFile)
{
    const std::string bytes = ReadBytes(AFile);
    // After the 8-byte signature come the length and type of the header chunk, 4 bytes each, so
    // the width starts at byte 16, the height at 20, and 24 bytes are the least that hold both.
    // Anything else gives {0, 0}, which equals no icon size.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto word = [&](std::size_t AAt) {
        std::uint32_t value = 0;
        // PNG numbers are big-endian: 00 00 01 00 reads as 256. The cast to unsigned char keeps a
        // byte of 0x80 or more from being sign-extended over the bytes already read.
        for (std::size_t i = AAt; i < AAt + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return static_cast<int>(value);
    };
    return {word(16), word(20)};
}

class InstallTest : public ::testing::TestWithParam<TPrefixCase> {
protected:
    // A fatal failure here keeps the test body from running, so the tests can take a complete
    // install for granted.
    void SetUp() override
    {
        FPrefix = FDir / GetParam().Folder;
        const TCommandResult install = InstallInto(FPrefix, FDir / "outside");
        ASSERT_TRUE(install.Succeeded()) << install.Output;
    }

    fs::path Bin() const { return FPrefix / "bin"; }
    fs::path Share() const { return FPrefix / "share"; }
    fs::path DesktopEntry() const { return Share() / "applications" / (kDesktopId + ".desktop"); }

    // The prefix and the folder that catches stray writes lie side by side in here, so neither
    // shows up in the other's listing.
    TempDir FDir;
    fs::path FPrefix;
};

TEST_P(InstallTest, EveryFileUnderThePrefixAndNothingElseAnywhere)
{
    // Comparing whole sets fails on a missing file as well as on an unexpected one, so a newly
    // installed file must also be added to ExpectedFiles().
    EXPECT_EQ(FilesUnder(FPrefix), ExpectedFiles());
    // "outside" served as the home and XDG folders of the install. Only files count here: an empty
    // directory left there would not fail the test.
    EXPECT_EQ(FilesUnder(FDir / "outside"), std::set<std::string>{});
    for (const char* program : {"ZM_Tasks", "zm-core", "zm-logsystem"})
        EXPECT_EQ(::access((Bin() / program).c_str(), X_OK), 0) << program;
    EXPECT_EQ(ReadBytes(Share() / "dbus-1/interfaces/ZM.Core.xml"),
              ReadBytes(fs::path(ZM_BUILD_DIR) / "share/dbus-1/interfaces/ZM.Core.xml"));
    for (const int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(Share() / "icons/hicolor" / folder / "apps" / (kDesktopId + ".png")),
                  std::make_pair(size, size));
    }
    // The match is at byte 0, so an XML declaration or a comment before the svg element would fail
    // it.
    EXPECT_EQ(ReadBytes(Share() / "icons/hicolor/scalable/apps" / (kDesktopId + ".svg")).rfind("<svg ", 0), 0u);
}

TEST_P(InstallTest, ActivationFilesAndTheMenuEntryNameTheInstalledPrograms)
{
    // A path with a blank is quoted as each file's rules ask.
    const bool plain = Bin().string().find(' ') == std::string::npos;
    // Under "my programs" zm-core becomes '.../my programs/bin/zm-core' in a service file, with
    // single quotes, while the desktop entry takes double quotes. Under "usr" the path stays bare,
    // provided the temporary folder's own path has no blank.
    const auto quoted = [&](const std::string& AProgram, char AQuote) {
        const std::string path = (Bin() / AProgram).string();
        return plain ? path : AQuote + path + AQuote;
    };
    for (const auto& [server, program] : {std::pair{ZM_CORE_EXE, "zm-core"}, std::pair{ZM_LOGSYSTEM_EXE, "zm-logsystem"}}) {
        for (const std::string& name : BusNames(server)) {
            const fs::path file = Share() / "dbus-1/services" / (name + ".service");
            EXPECT_EQ(KeyValue(file, "Name"), name);
            EXPECT_EQ(KeyValue(file, "Exec"), quoted(program, '\''));
        }
    }
    // The argument stays outside the quotes; inside them it would be read as part of the program's
    // file name.
    EXPECT_EQ(KeyValue(DesktopEntry(), "Exec"), quoted("ZM_Tasks", '"') + " --data-home");
    // TryExec holds a plain path and not a command line, so it is unquoted even when it contains a
    // blank.
    EXPECT_EQ(KeyValue(DesktopEntry(), "TryExec"), (Bin() / "ZM_Tasks").string());
}

TEST_P(InstallTest, TheMenuEntryAndTheMetainfoPassTheirValidators)
{
    EXPECT_EQ(KeyValue(DesktopEntry(), "Name"), "Task Management");
    EXPECT_EQ(KeyValue(DesktopEntry(), "Name[ru]"), "Управление заданиями");
    EXPECT_EQ(KeyValue(DesktopEntry(), "Categories"), "Office;ProjectManagement;");
    EXPECT_EQ(KeyValue(DesktopEntry(), "Icon"), kDesktopId);
    // The window of a Qt program carries the program file's name as its class.
    EXPECT_EQ(KeyValue(DesktopEntry(), "StartupWMClass"), "ZM_Tasks");

    // The skip comes after the checks above, so those still run on a machine without the
    // validators.
    if (!IsOnPath("desktop-file-validate") || !IsOnPath("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (./test installs them)";
    // Not even a hint: the validator says nothing about a sound entry.
    const TCommandResult entry = RunCommand({"desktop-file-validate", DesktopEntry().string()});
    EXPECT_TRUE(entry.Succeeded() && entry.Output.empty()) << entry.Output;
    // Offline: no check may need the network.
    const fs::path metainfo = Share() / "metainfo" / (kDesktopId + ".metainfo.xml");
    const TCommandResult info = RunCommand({"appstreamcli", "validate", "--no-net", "--explain", metainfo.string()});
    EXPECT_TRUE(info.Succeeded()) << info.Output;
    EXPECT_NE(ReadBytes(metainfo).find("<launchable type=\"desktop-id\">" + kDesktopId + ".desktop</launchable>"),
              std::string::npos);
}

TEST_P(InstallTest, TheBusStartsTheInstalledServersFromTheirActivationFiles)
{
    if (!IsOnPath("dbus-daemon") || !IsOnPath("dbus-send")) GTEST_SKIP() << "dbus-daemon or dbus-send is not installed";
    const fs::path config = FDir / "session.conf";
    const std::string address = "unix:path=" + (FDir / "bus").string();
    // The stream is a temporary that closes at the end of this statement, so the configuration is
    // complete on disk before the daemon reads it. Its one service folder is the installed one,
    // which leaves the daemon no other activation files to start a server from.
    std::ofstream(config) << "<busconfig><type>session</type><listen>" << address
                          << "</listen><auth>EXTERNAL</auth><servicedir>" << (Share() / "dbus-1/services").string()
                          << "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    // Servers started by the daemon inherit its environment, so their home folders lie in
    // "outside" too. The address added next leads dbus-send to this private bus.
    TCommandOptions options = Confined(FDir / "outside");
    options.Env.emplace_back("DBUS_SESSION_BUS_ADDRESS", address);
    TBackgroundCommand daemon({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"}, options);
    // The socket file appears once the daemon listens. An early exit also ends the wait, and the
    // first call below then fails.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(FDir / "bus") || daemon.Ended(); })) << daemon.Output();

    // A call to the bus itself, about the bus name AName.
    const auto busCall = [&](const std::string& AMember, const std::string& AName, std::vector<std::string> AMore = {}) {
        std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                         "/org/freedesktop/DBus", "org.freedesktop.DBus." + AMember, "string:" + AName};
        // Further arguments follow the name, in the order of the bus method's signature:
        // StartServiceByName takes the name and then its flags.
        argv.insert(argv.end(), AMore.begin(), AMore.end());
        return RunCommand(argv, options);
    };
    for (const auto& [server, program] : {std::pair{ZM_CORE_EXE, "zm-core"}, std::pair{ZM_LOGSYSTEM_EXE, "zm-logsystem"}}) {
        for (const std::string& name : BusNames(server)) {
            SCOPED_TRACE(name);
            // The bus answers only when the name has an owner or the start has failed, so the
            // process id can be asked for right after it. A name whose server is already running
            // succeeds as well.
            const TCommandResult started = busCall("StartServiceByName", name, {"uint32:0"});
            ASSERT_TRUE(started.Succeeded()) << started.Output;
            const TCommandResult owner = busCall("GetConnectionUnixProcessID", name);
            std::smatch pid;
            ASSERT_TRUE(std::regex_search(owner.Output, pid, std::regex("uint32 (\\d+)"))) << owner.Output;
            // The link names the file the process really executes, which shows that the server
            // came from this prefix and not from the build folder.
            EXPECT_EQ(fs::read_symlink("/proc/" + pid[1].str() + "/exe"), Bin() / program);
        }
    }
}

// The case name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Prefixes, InstallTest,
                         ::testing::Values(TPrefixCase{"Plain", "usr"}, TPrefixCase{"WithABlank", "my programs"}),
                         [](const ::testing::TestParamInfo<TPrefixCase>& AInfo) { return AInfo.param.Name; });

// The installed program where an ordinary user runs it: its folder is not
// theirs to write (as root the test runs it as the user nobody).
TEST(InstalledProgram, LogsIntoTheStateFolderWhenItCannotWriteBesideItself)
{
    // The log line expected below is converted with WideToAnsi, so the code page has to be set
    // first.
    SetAnsiCodePage("WINDOWS-1251");
    TempDir dir;
    const fs::path prefix = dir / "usr";
    const TCommandResult install = InstallInto(prefix, dir / "outside");
    ASSERT_TRUE(install.Succeeded()) << install.Output;
    for (const char* folder : {"state", "home", "work"}) fs::create_directory(dir / folder);
    if (RunningAsRoot()) {
        // This leaves 0755: the other user can enter and read the tree but cannot create anything
        // in it. The three folders handed over below are the ones it can write to.
        fs::permissions(dir.path(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
        const auto [uid, gid] = NobodyIds();
        for (const char* folder : {"state", "home", "work"}) ASSERT_EQ(::chown((dir / folder).c_str(), uid, gid), 0);
    } else {
        // Without the write bit no Logs folder can be created beside the program. Root ignores
        // this bit, which is why the branch above switches users instead.
        fs::permissions(prefix / "bin", fs::perms::owner_read | fs::perms::owner_exec);
    }

    TCommandOptions options;
    options.Folder = dir / "work";
    options.AsNobody = true;
    options.Env = {{"XDG_STATE_HOME", (dir / "state").string()},
                   {"HOME", (dir / "home").string()},
                   {"QT_QPA_PLATFORM", "offscreen"},
                   {"LC_ALL", "C.UTF-8"},
                   {"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"XDG_RUNTIME_DIR", std::nullopt},
                   {"DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress}};
    TBackgroundCommand program({(prefix / "bin/ZM_Tasks").string()}, options);
    const fs::path log = dir / "state/ZM_Tasks/Logs/ZM_Tasks.log";
    // The class [\s\S] also matches line breaks, which a dot does not. As the match must cover the
    // whole file, the message has to be the last line of the log.
    const std::regex lastLine("[\\s\\S]*\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} INFO    Gen: " +
                              WideToAnsi(u"Программа инициализирована") + "\r\n");
    ASSERT_TRUE(WaitUntil([&] { return std::regex_match(ReadBytes(log), lastLine) || program.Ended(); }))
        << program.Output();
    // The wait above also ends when the program exits, so the log is checked once more by itself.
    ASSERT_TRUE(std::regex_match(ReadBytes(log), lastLine)) << "the log holds: " << ReadBytes(log) << program.Output();

    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitEnd(), 0) << program.Output();
    EXPECT_FALSE(fs::exists(prefix / "bin/Logs"));
    struct stat owner {};
    ASSERT_EQ(::stat(log.c_str(), &owner), 0);
    EXPECT_EQ(owner.st_uid, RunningAsRoot() ? NobodyIds().first : ::geteuid()); // run as an ordinary user
    // The program's state folder must be open to its owner alone, mode 0700.
    EXPECT_EQ(fs::status(dir / "state/ZM_Tasks").permissions() & fs::perms::all, fs::perms::owner_all);
}

} // namespace
