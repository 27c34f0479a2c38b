// The installed program in a real X server with a window manager (Xvfb and
// openbox), started by its menu entry's command and driven by xdotool as a
// person would: a task typed in Cyrillic through "+" and the editor,
// postponed with "1h", the window moved, resized and closed through the
// window manager; the task file's bytes in the user's data folder; then a
// second start that shows the task (read back through its editor, opened by
// Enter on the line) in the window of the same size and place, whose class
// is the one the menu entry names. And a session by keyboard alone, in the
// Russian layout the program's users type in: add, select, postpone, delete
// and undo, with the task file's bytes after each step.
#include "platform/AnsiText.h"

#include "Installed.h"
#include "TempDir.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

constexpr int kClientHeight = 261; // the main window's designed client area under its menu
constexpr int kButtonCentre = 12;
constexpr int kHourButtonLeft = 112;

// A display of the test's own with a window manager on it.
class TXSession {
public:
    explicit TXSession(const fs::path& AHome) : FDisplay(FServer.Display())
    {
        // A Russian keyboard, as the program's users have: xdotool finds the
        // Cyrillic letters on its keys. Without them it would remap a key for
        // each letter, and a program may read a key before it learns the new
        // map. No key these tests press needs a Latin letter: a shortcut's
        // letter is pressed where the Russian layout has it, and Qt finds its
        // Latin meaning in the English layout beside it, as on a Russian desktop.
        Run({"setxkbmap", "-layout", "ru,us"});
        TCommandOptions options = Options(AHome);
        FManager = std::make_unique<TBackgroundCommand>(std::vector<std::string>{"openbox"}, options);
        // The manager has taken the screen once it names itself on the root window.
        if (!WaitUntil([&] { return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos; }))
            throw std::runtime_error("openbox did not start: " + FManager->Output());
    }

    // A program's environment on this display, its home folders in AHome,
    // without the user's bus, in a C locale.
    TCommandOptions Options(const fs::path& AHome) const
    {
        TCommandOptions options;
        options.Folder = AHome;
        options.Env = {{"DISPLAY", FDisplay},
                       {"HOME", AHome.string()},
                       {"XDG_CONFIG_HOME", (AHome / ".config").string()},
                       {"XDG_DATA_HOME", (AHome / ".local/share").string()},
                       {"XDG_STATE_HOME", (AHome / ".local/state").string()},
                       {"XDG_RUNTIME_DIR", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"QT_QPA_PLATFORM", std::nullopt},
                       {"LC_ALL", "C.UTF-8"},
                       {"ZM_ANSI_CODEPAGE", "WINDOWS-1251"},
                       {"DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress}};
        return options;
    }

    // Runs a tool on the display; its output.
    std::string Run(std::vector<std::string> AArgv) const
    {
        return RunCommand(std::move(AArgv), Options(fs::temp_directory_path()), std::chrono::seconds(60)).Output;
    }
    void Xdo(std::vector<std::string> AArgs) const
    {
        AArgs.insert(AArgs.begin(), "xdotool");
        Run(std::move(AArgs));
    }

    // The one window titled exactly ATitle, once it is shown; empty when none comes.
    std::string FindWindow(const std::string& ATitle) const
    {
        std::string id;
        WaitUntil([&] {
            std::istringstream(Run({"xdotool", "search", "--onlyvisible", "--name", "^" + ATitle + "$"})) >> id;
            return !id.empty();
        });
        return id;
    }
    // True once the window AId has the keyboard.
    bool WaitActive(const std::string& AId) const
    {
        return !AId.empty() && WaitUntil([&] { return Run({"xdotool", "getactivewindow"}) == AId + "\n"; });
    }

    // What the focused edit box holds, selected and copied (Ctrl+Insert) out
    // through the clipboard.
    std::string Copied() const
    {
        Xdo({"key", "Home", "shift+End", "ctrl+Insert"});
        return Run({"xclip", "-o", "-selection", "clipboard"});
    }

    // True once the window titled ATitle is no longer shown.
    bool WaitWindowGone(const std::string& ATitle) const
    {
        return WaitUntil([&] { return Run({"xdotool", "search", "--onlyvisible", "--name", "^" + ATitle + "$"}).empty(); });
    }

    // X, Y, WIDTH and HEIGHT of a window.
    std::map<std::string, int> Geometry(const std::string& AId) const
    {
        std::map<std::string, int> values;
        std::istringstream lines(Run({"xdotool", "getwindowgeometry", "--shell", AId}));
        for (std::string line; std::getline(lines, line);)
            for (const char* key : {"X", "Y", "WIDTH", "HEIGHT"})
                if (line.rfind(std::string(key) + "=", 0) == 0) values[key] = std::atoi(line.c_str() + std::strlen(key) + 1);
        return values;
    }

    void Click(const std::string& AId, int AX, int AY) const
    {
        Xdo({"mousemove", "--window", AId, std::to_string(AX), std::to_string(AY), "click", "1"});
    }

private:
    TXvfb FServer;
    std::string FDisplay;
    std::unique_ptr<TBackgroundCommand> FManager;
};

// The arguments of a desktop entry's Exec value (plain ones and one quoted
// program path).
std::vector<std::string> ExecArguments(const std::string& AExec)
{
    std::vector<std::string> argv;
    std::smatch part;
    for (std::string rest = AExec; std::regex_search(rest, part, std::regex("^\\s*(\"([^\"]*)\"|(\\S+))"));
         rest = part.suffix())
        argv.push_back(part[2].matched ? part[2].str() : part[3].str());
    return argv;
}

// Seconds of a task file's date-time text (dd.mm.yyyy, then hh:nn:ss unless midnight).
long long Seconds(const std::string& AText)
{
    std::tm moment{};
    std::istringstream in(AText);
    in >> std::get_time(&moment, AText.size() > 10 ? "%d.%m.%Y %H:%M:%S" : "%d.%m.%Y");
    return static_cast<long long>(timegm(&moment));
}

class DesktopSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "setxkbmap", "xdotool", "xprop", "xclip"})
            if (!IsOnPath(tool)) GTEST_SKIP() << tool << " is not installed: no real X session (./test installs it)";
        SetAnsiCodePage("WINDOWS-1251");
        const TCommandResult install = InstallInto(FDir / "usr", FDir / "outside");
        ASSERT_TRUE(install.Succeeded()) << install.Output;
        fs::create_directories(FHome);
        FSession = std::make_unique<TXSession>(FHome);
        FExec = ExecArguments(KeyValue(FDir / "usr/share/applications" / (kDesktopId + ".desktop"), "Exec"));
    }

    // Started as the menu starts it: its command, in the home folder.
    std::unique_ptr<TBackgroundCommand> StartFromMenu() const
    {
        return std::make_unique<TBackgroundCommand>(FExec, FSession->Options(FHome));
    }

    fs::path TaskFile() const { return FHome / ".local/share/ZM_Tasks/DataBase/tasks.txt"; }

    TempDir FDir;
    fs::path FHome = FDir / "home";
    std::unique_ptr<TXSession> FSession;
    std::vector<std::string> FExec;
};

TEST_F(DesktopSessionTest, TaskTypedInTheWindowPostponedAndFoundAgainAfterARestart)
{
    const std::u16string name = u"Купить хлеб", title = u"Хлеб к ужину", comment = u"Ржаной, две буханки";
    const std::string mainTitle = "Управление заданиями";
    TXSession& x = *FSession;

    auto program = StartFromMenu();
    std::string window = x.FindWindow(mainTitle);
    ASSERT_TRUE(x.WaitActive(window)) << program->Output();
    const int toolbar = x.Geometry(window)["HEIGHT"] - kClientHeight; // under the menu bar
    x.Click(window, kButtonCentre, toolbar + kButtonCentre); // "+"
    ASSERT_TRUE(x.WaitActive(x.FindWindow("Задание"))) << program->Output();
    for (const std::u16string* text : {&name, &title, &comment}) {
        x.Xdo({"type", "--delay", "30", WideToUtf8(*text)});
        x.Xdo({"key", "Tab"});
    }
    // Back from the start's picker over the texts and Cancel to Ok, pressed.
    x.Xdo({"key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "space"});
    ASSERT_TRUE(x.WaitWindowGone("Задание"));
    // Each confirmed change reaches the file soon: the window has taken it.
    const std::string typed = "1\r\n\r\n" + WideToAnsi(name) + "\r\n" + WideToAnsi(title) + "\r\n" +
                              WideToAnsi(comment) + "\r\n";
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(TaskFile()).rfind(typed, 0) == 0; })) << ReadBytes(TaskFile());
    const std::string added = ReadBytes(TaskFile());
    x.Click(window, 40, toolbar + 25 + 8);                                      // the first line
    x.Click(window, kHourButtonLeft + kButtonCentre, toolbar + kButtonCentre); // "1h"
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(TaskFile()) != added; })) << "1h changed nothing";

    x.Xdo({"windowsize", "--sync", window, "420", "330"});
    x.Xdo({"windowmove", "--sync", window, "60", "70"});
    const std::map<std::string, int> placed = x.Geometry(window);
    x.Xdo({"windowactivate", "--sync", window});
    x.Xdo({"key", "alt+F4"}); // the window manager's close
    ASSERT_EQ(program->WaitEnd(), 0) << program->Output();

    const std::string bytes = ReadBytes(TaskFile());
    const std::string dateTime = "(\\d\\d\\.\\d\\d\\.\\d{4}(?: \\d\\d:\\d\\d:\\d\\d)?)";
    std::smatch moments;
    ASSERT_TRUE(std::regex_match(bytes, moments, std::regex(typed + dateTime + "\r\n" + dateTime + "\r\n"))) << bytes;
    // The editor's hour and the postponing hour (the clock is read twice, so
    // a second may pass between them).
    const long long hours = Seconds(moments[2]) - Seconds(moments[1]);
    EXPECT_TRUE(hours == 2 * 3600 || hours == 2 * 3600 + 1) << moments[1] << " to " << moments[2];
    EXPECT_EQ(fs::status(FHome / ".local/share/ZM_Tasks").permissions() & fs::perms::all, fs::perms::owner_all);

    program = StartFromMenu();
    window = x.FindWindow(mainTitle);
    ASSERT_TRUE(x.WaitActive(window)) << program->Output();
    EXPECT_EQ(x.Geometry(window), placed);
    EXPECT_EQ(x.Run({"xprop", "-id", window, "WM_CLASS"}), "WM_CLASS(STRING) = \"ZM_Tasks\", \"ZM_Tasks\"\n");
    x.Click(window, 40, toolbar + 25 + 8); // the menu bar keeps its height
    x.Xdo({"key", "Return"});
    ASSERT_TRUE(x.WaitActive(x.FindWindow("Задание")));
    // The editor's name and title, copied out of it.
    for (const std::u16string* text : {&name, &title}) {
        std::string copied;
        WaitUntil([&] { return (copied = x.Copied()) == WideToUtf8(*text); });
        EXPECT_EQ(copied, WideToUtf8(*text));
        x.Xdo({"key", "Tab"});
    }
    x.Xdo({"key", "Escape"});
    ASSERT_TRUE(x.WaitWindowGone("Задание"));
    x.Xdo({"windowactivate", "--sync", window});
    x.Xdo({"key", "alt+F4"});
    ASSERT_EQ(program->WaitEnd(), 0) << program->Output();
    EXPECT_EQ(ReadBytes(TaskFile()), bytes);
}

// No pointer at all: Insert opens the editor, the task is typed and Enter
// confirms it; Down selects it; Ctrl+Shift+H postpones it by an hour; Del
// deletes it without a question; Ctrl+Z brings it back in its place. The
// keys with letters are pressed where the Russian layout has those letters
// (Р for H, Я for Z), as a user typing in Russian presses them.
TEST_F(DesktopSessionTest, EveryStepByKeyboardAlone)
{
    const std::u16string name = u"Купить хлеб", title = u"Хлеб к ужину";
    TXSession& x = *FSession;
    const std::string first = WideToAnsi(u"\r\nn1\r\nПервая\r\nc1\r\n14.12.2026 07:21:11\r\n14.12.2026 08:21:11\r\n");
    fs::create_directories(TaskFile().parent_path());
    fs::permissions(TaskFile().parent_path().parent_path(), fs::perms::owner_all);
    WriteBytes(TaskFile(), "1\r\n" + first);

    auto program = StartFromMenu();
    const std::string window = x.FindWindow("Управление заданиями");
    ASSERT_TRUE(x.WaitActive(window)) << program->Output();
    x.Xdo({"key", "Insert"});
    ASSERT_TRUE(x.WaitActive(x.FindWindow("Задание"))) << program->Output();
    x.Xdo({"type", "--delay", "30", WideToUtf8(name)});
    x.Xdo({"key", "Tab"});
    x.Xdo({"type", "--delay", "30", WideToUtf8(title)});
    x.Xdo({"key", "Return"});
    ASSERT_TRUE(x.WaitWindowGone("Задание"));
    const std::string typed = "2\r\n" + first + "\r\n" + WideToAnsi(name) + "\r\n" + WideToAnsi(title) + "\r\n\r\n";
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(TaskFile()).rfind(typed, 0) == 0; })) << ReadBytes(TaskFile());
    const std::string added = ReadBytes(TaskFile());

    x.Xdo({"key", "Down", "ctrl+shift+Cyrillic_er"});
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(TaskFile()) != added; })) << "Ctrl+Shift+H changed nothing";
    const std::string postponed = ReadBytes(TaskFile());
    const std::string dateTime = "(\\d\\d\\.\\d\\d\\.\\d{4}(?: \\d\\d:\\d\\d:\\d\\d)?)";
    std::smatch moments;
    ASSERT_TRUE(std::regex_match(postponed, moments, std::regex(typed + dateTime + "\r\n" + dateTime + "\r\n")))
        << postponed;
    const long long hours = Seconds(moments[2]) - Seconds(moments[1]);
    EXPECT_TRUE(hours == 2 * 3600 || hours == 2 * 3600 + 1) << moments[1] << " to " << moments[2];

    x.Xdo({"key", "Delete"});
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(TaskFile()) == "1\r\n" + first; })) << ReadBytes(TaskFile());
    x.Xdo({"key", "ctrl+Cyrillic_ya"});
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(TaskFile()) == postponed; })) << ReadBytes(TaskFile());

    x.Xdo({"key", "alt+F4"});
    ASSERT_EQ(program->WaitEnd(), 0) << program->Output();
    EXPECT_EQ(ReadBytes(TaskFile()), postponed);
}

} // namespace
