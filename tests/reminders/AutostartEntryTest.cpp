// The "start at login" entry: where it goes, what it says for plain and
// awkward program paths (the desktop's own validator reads it), paths that
// cannot be named, and writing and removing it, with a failure told with its
// path and reason.
#include "reminders/AutostartEntry.h"

#include "Command.h"
#include "Files.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Spelled out here, so renaming the entry fails the path test and the tests that look for it on
// disk.
const char* const kEntryName = "test.zm.ZM_Tasks.desktop";

TEST(AutostartEntry, LiesInTheAutostartFolderOfTheUsersSettings)
{
    TScopedEnv config("XDG_CONFIG_HOME", "/x/conf");
    EXPECT_EQ(AutostartEntryPath(), std::string("/x/conf/autostart/") + kEntryName);
    // With the variable given as null, the expected path falls back to .config under HOME.
    TScopedEnv unset("XDG_CONFIG_HOME", nullptr);
    TScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(AutostartEntryPath(), std::string("/home/u/.config/autostart/") + kEntryName);
}

TEST(AutostartEntry, StartsTheProgramWithTheUsersDataFolder)
{
    // The whole text is compared, so the order of the lines counts too. A plain path stands
    // unquoted in both TryExec and Exec.
    EXPECT_EQ(AutostartEntryText("/usr/bin/ZM_Tasks"), "[Desktop Entry]\n"
                                                       "Type=Application\n"
                                                       "Name=Task Management\n"
                                                       "Name[ru]=Управление заданиями\n"
                                                       "Comment=Reminds you when your tasks start\n"
                                                       "Comment[ru]=Напоминает о начале заданий\n"
                                                       "Icon=test.zm.ZM_Tasks\n"
                                                       "TryExec=/usr/bin/ZM_Tasks\n"
                                                       "Exec=/usr/bin/ZM_Tasks --data-home\n"
                                                       "Terminal=false\n"
                                                       "X-GNOME-Autostart-enabled=true\n");
}

TEST(AutostartEntry, AwkwardPathsAreQuotedAndUnnameableOnesRefused)
{
    struct TCase {
        const char* Meaning;
        std::string Program;
        std::string Exec; // empty: refused
    };
    // Quoting and the entry's own string escapes apply one after the other. A quote in the path
    // becomes \" when quoted, then its backslash doubles to \\". One backslash becomes two, then
    // four. A percent sign doubles so that %f is not read as a field code. The Cyrillic path is
    // quoted although it has no blank.
    const TCase cases[] = {
        {"a blank", "/opt/my apps/ZM_Tasks", R"(Exec="/opt/my apps/ZM_Tasks" --data-home)"},
        {"a quote and a dollar", R"(/opt/a"b$c/ZM_Tasks)", R"(Exec="/opt/a\\"b\\$c/ZM_Tasks" --data-home)"},
        {"a backslash", R"(/opt/a\b/ZM_Tasks)", R"(Exec="/opt/a\\\\b/ZM_Tasks" --data-home)"},
        {"a field code look-alike", "/opt/100%f/ZM_Tasks", R"(Exec="/opt/100%%f/ZM_Tasks" --data-home)"},
        {"Cyrillic", "/opt/программы/ZM_Tasks", R"(Exec="/opt/программы/ZM_Tasks" --data-home)"},
        {"relative", "bin/ZM_Tasks", ""},
        {"a line break", "/opt/a\nExec=evil/ZM_Tasks", ""},
        {"not UTF-8", "/opt/\xff/ZM_Tasks", ""},
    };
    TempDir dir;
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        const std::string text = AutostartEntryText(row.Program);
        // Refusal means no text at all, so there is no Exec line to look for and nothing to
        // validate.
        if (row.Exec.empty()) {
            EXPECT_EQ(text, "");
            continue;
        }
        // The line breaks on both sides make this match a whole line: the end of TryExec= or a
        // longer command would not pass.
        EXPECT_NE(text.find("\n" + row.Exec + "\n"), std::string::npos) << text;
        // Without the tool the row still counts, by the text check above.
        if (!IsOnPath("desktop-file-validate")) continue;
        // The validator reads a file and expects the .desktop extension, so the entry gets its
        // real name.
        WriteBytes(dir / kEntryName, text);
        const TCommandResult valid = RunCommand({"desktop-file-validate", (dir / kEntryName).string()});
        EXPECT_TRUE(valid.Succeeded()) << valid.Output;
    }
}

TEST(AutostartEntry, WrittenAndRemovedAsTheSettingSays)
{
    TempDir dir;
    TScopedEnv config("XDG_CONFIG_HOME", dir.str().c_str());
    // Nothing here makes the autostart folder, so writing the entry has to.
    const std::filesystem::path entry = dir / "autostart" / kEntryName;

    const TAutostartResult written = ApplyStartAtLogin(true, "/usr/bin/ZM_Tasks");
    EXPECT_TRUE(written.Ok) << written.Reason;
    EXPECT_EQ(written.Path, entry.string());
    EXPECT_EQ(ReadBytes(entry), AutostartEntryText("/usr/bin/ZM_Tasks"));

    // The second removal below finds the entry already gone and must still report success.
    EXPECT_TRUE(ApplyStartAtLogin(false, "/usr/bin/ZM_Tasks").Ok);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(ApplyStartAtLogin(false, "/usr/bin/ZM_Tasks").Ok) << "nothing to remove is no failure";
}

TEST(AutostartEntry, FailuresSayWhereAndWhy)
{
    TempDir dir;
    // With a plain file holding the folder's name, the entry cannot be created under it whatever
    // the user's rights, so this fails for root too.
    WriteBytes(dir / "autostart", "a file where the folder should be");
    TScopedEnv config("XDG_CONFIG_HOME", dir.str().c_str());
    const std::string entry = (dir / "autostart" / kEntryName).string();

    const TAutostartResult blocked = WriteAutostartEntry("/usr/bin/ZM_Tasks");
    EXPECT_FALSE(blocked.Ok);
    EXPECT_EQ(blocked.Path, entry);
    // Only the presence of a reason is checked, so its wording may vary.
    EXPECT_FALSE(blocked.Reason.empty());

    const TAutostartResult unnamed = WriteAutostartEntry("ZM_Tasks");
    EXPECT_FALSE(unnamed.Ok);
    EXPECT_NE(unnamed.Reason.find("ZM_Tasks"), std::string::npos) << unnamed.Reason;
}

} // namespace
