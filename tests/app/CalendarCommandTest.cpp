// `ZM_Tasks --import FILE.ics` and `--export FILE.ics`, the real program on a
// folder of its own: the exit code and the one line of each outcome, the task
// file untouched when nothing was done, a round trip of files as other
// programs write them through a Windows-1251 and a UTF-8 task file, and the
// job handed to a window already running on the folder.
#include "app/CalendarCommand.h"
#include "ical/CalendarText.h"
#include "ical/TodoMapping.h"
#include "platform/AnsiText.h"

#include "Command.h"
#include "Files.h"
#include "IcalTestSupport.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the ZM_Tasks program"
#endif

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kFiles = {"desktop-calendar.ics", "phone-reminders.ics", "phone-tasks-utc.ics",
                                         "command-line-tool.ics", "windows-mail.ics", "web-tasks.ics"};

const std::string kTwoTasks = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:a@peer\r\nSUMMARY:Первая\r\nEND:VTODO\r\n"
                              "BEGIN:VTODO\r\nUID:b@peer\r\nSUMMARY:Вторая\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";

// A folder for the program's tasks, and the environment every run of it there shares.
class TTaskFolder {
public:
    explicit TTaskFolder(std::string ACodePage = "WINDOWS-1251") : FCodePage(std::move(ACodePage))
    {
        fs::create_directories(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    }

    fs::path Path() const { return FDir.path(); }
    fs::path TaskFile() const { return FDir / "DataBase/tasks.txt"; }
    fs::path Runtime() const { return FDir / "runtime"; } // the sessions' sockets, this test's alone

    TCommandResult Run(std::vector<std::string> AParams) const
    {
        AParams.insert(AParams.begin(), ZM_TASKS_EXE);
        return RunCommand(std::move(AParams), {Env(), FDir.path()});
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> Env() const
    {
        return {{"ZM_ANSI_CODEPAGE", FCodePage}, {"XDG_RUNTIME_DIR", Runtime().string()},
                {"TZ", "Europe/Moscow"},         {"LC_ALL", "C.UTF-8"},
                {"XDG_STATE_HOME", (FDir / "state").string()}};
    }

private:
    TempDir FDir;
    std::string FCodePage;
};

int ExitCode(const TCommandResult& AResult)
{
    return AResult.Status >= 0 && WIFEXITED(AResult.Status) ? WEXITSTATUS(AResult.Status) : -1;
}

struct TCase {
    const char* Meaning;
    std::function<void(const fs::path&)> Prepare; // in the task folder, before the run
    std::vector<std::string> Params;
    int Code;
    std::string Output; // "{dir}" stands for the task folder
};

std::string InFolder(std::string AText, const fs::path& AFolder)
{
    for (std::size_t at; (at = AText.find("{dir}")) != std::string::npos;) AText.replace(at, 5, AFolder.string());
    return AText;
}

const std::string kOneTask = "1\r\n\r\nn\r\nСвоя\r\n\r\n14.12.2026 09:00:00\r\n14.12.2026 10:00:00\r\n";

const std::vector<TCase> kCases = {
    {"import", [](const fs::path& A) { WriteBytes(A / "in.ics", kTwoTasks); }, {"--import", "in.ics"}, 0,
     "Импорт из \"{dir}/in.ics\": добавлено 2, обновлено 0, без изменений 0\n"},
    {"import again",
     [](const fs::path& A) {
         WriteBytes(A / "in.ics", kTwoTasks);
         (void)RunCommand({ZM_TASKS_EXE, "--import", "in.ics"}, {{{"XDG_RUNTIME_DIR", (A / "runtime").string()}}, A});
     },
     {"--import", "in.ics"}, 0, "Импорт из \"{dir}/in.ics\": добавлено 0, обновлено 0, без изменений 2\n"},
    {"export", {}, {"--export", "sub/../out.ics"}, 0, "Экспорт в \"{dir}/out.ics\": записано заданий 1\n"},
    {"a file name that looks like a switch", [](const fs::path& A) { WriteBytes(A / "-x.ics", kTwoTasks); },
     {"--import", "-x.ics"}, 0, "Импорт из \"{dir}/-x.ics\": добавлено 2, обновлено 0, без изменений 0\n"},
    {"missing file", {}, {"--import", "none.ics"}, 66,
     "Импорт из \"{dir}/none.ics\" не выполнен: No such file or directory; задания не изменены\n"},
    {"a FIFO is never opened", [](const fs::path& A) { ASSERT_EQ(::mkfifo((A / "fifo.ics").c_str(), 0600), 0); },
     {"--import", "fifo.ics"}, 66, "Импорт из \"{dir}/fifo.ics\" не выполнен: "},
    {"no VTODO", [](const fs::path& A) { WriteBytes(A / "event.ics", "BEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\n"); },
     {"--import", "event.ics"}, 65,
     "Импорт из \"{dir}/event.ics\" не выполнен: в файле нет ни одного задания iCalendar (VTODO); задания не изменены\n"},
    {"export into a folder", [](const fs::path& A) { fs::create_directory(A / "folder.ics"); },
     {"--export", "folder.ics"}, 73, "Экспорт в \"{dir}/folder.ics\" не выполнен: Is a directory\n"},
    {"no file named", {}, {"--import"}, 64, "После --import нужно имя файла .ics (ZM_Tasks --help)\n"},
    {"two jobs", {}, {"--import", "a.ics", "--export", "b.ics"}, 64,
     "Задайте одно: --import ФАЙЛ.ics или --export ФАЙЛ.ics (ZM_Tasks --help)\n"},
};

class CalendarCommandCase : public testing::TestWithParam<TCase> {};

TEST_P(CalendarCommandCase, EndsWithItsCodeAndOneLineAndTouchesTheTasksOnlyWhenItImports)
{
    const TCase& c = GetParam();
    const TTaskFolder folder;
    fs::create_directories(folder.TaskFile().parent_path());
    if (c.Prepare) c.Prepare(folder.Path());
    if (!fs::exists(folder.TaskFile())) WriteBytes(folder.TaskFile(), kOneTask);
    const std::string before = ReadBytes(folder.TaskFile());

    const TCommandResult result = folder.Run(c.Params);
    EXPECT_EQ(ExitCode(result), c.Code) << result.Output;
    const std::string expected = InFolder(c.Output, folder.Path());
    EXPECT_EQ(result.Output.substr(0, expected.size()), expected);
    EXPECT_EQ(std::count(result.Output.begin(), result.Output.end(), '\n'), 1) << result.Output;
    const bool imported = c.Params[0] == "--import" && c.Code == 0 && result.Output.find("добавлено 0") == std::string::npos;
    if (!imported) EXPECT_EQ(ReadBytes(folder.TaskFile()), before);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CalendarCommandCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& AInfo) { return RowName(AInfo.param.Meaning); });

TEST(CalendarCommand, AnUnreadableTaskFileIsNeitherImportedIntoNorReplaced)
{
    const TTaskFolder folder;
    fs::create_directories(folder.TaskFile()); // a folder where the task file should be
    WriteBytes(folder.Path() / "in.ics", kTwoTasks);
    const TCommandResult result = folder.Run({"--import", "in.ics"});
    EXPECT_EQ(ExitCode(result), 74) << result.Output;
    EXPECT_NE(result.Output.find("не прочитан"), std::string::npos) << result.Output;
    EXPECT_TRUE(fs::is_directory(folder.TaskFile()));
}

// The file named is where the command was started, whatever folder
// --data-home then works in.
TEST(CalendarCommand, TheFileIsFoundWhereTheCommandStartedWithTheDataHome)
{
    const TTaskFolder folder;
    WriteBytes(folder.Path() / "in.ics", kTwoTasks);
    auto env = folder.Env();
    env.emplace_back("XDG_DATA_HOME", (folder.Path() / "data").string());
    const TCommandResult result =
        RunCommand({ZM_TASKS_EXE, "--data-home", "--import", "in.ics"}, {env, folder.Path()});
    EXPECT_EQ(ExitCode(result), 0) << result.Output;
    EXPECT_EQ(result.Output, "Импорт из \"" + (folder.Path() / "in.ics").string() +
                                 "\": добавлено 2, обновлено 0, без изменений 0\n");
    EXPECT_NE(ReadBytes(folder.Path() / "data/ZM_Tasks/DataBase/tasks.txt").find(WideToAnsi(u"Вторая")),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder.TaskFile()));
}

// The original's listed VTODOs, in order, as the reference unfolding gives them.
std::vector<std::vector<std::string>> ListedBlocks(const std::string& AText)
{
    std::vector<std::vector<std::string>> listed;
    const TCalendarReading reading = ReadCalendar(AText);
    const std::vector<std::vector<std::string>> blocks = TodoBlocks(AText);
    for (std::size_t i = 0; i < reading.Todos.size() && i < blocks.size(); ++i)
        if (ReadTodo(reading.Todos[i]).Listed) listed.push_back(blocks[i]);
    return listed;
}

class CalendarRoundTrip : public testing::TestWithParam<std::string> {};

// Through the task file (where an emoji may be '?') and back: what came goes
// out as it came, and Python's icalendar reads it.
TEST_P(CalendarRoundTrip, FilesOfOtherProgramsComeBackOutAsTheyCame)
{
    const TTaskFolder folder(GetParam());
    std::vector<std::vector<std::string>> expected;
    for (const std::string& file : kFiles) {
        const TCommandResult result = folder.Run({"--import", IcalTestData(file).string()});
        ASSERT_EQ(ExitCode(result), 0) << result.Output;
        const std::vector<std::vector<std::string>> listed = ListedBlocks(ReadBytes(IcalTestData(file)));
        expected.insert(expected.end(), listed.begin(), listed.end());
    }
    // A VTODO without UID got one made from its lines; it is compared without it.
    const auto withoutMadeUid = [](std::vector<std::vector<std::string>> ABlocks) {
        for (auto& block : ABlocks) block = Without(block, {"UID"});
        return ABlocks;
    };
    fs::create_directory(folder.Path() / "out");
    const TCommandResult exported = folder.Run({"--export", "out/all.ics"});
    ASSERT_EQ(ExitCode(exported), 0) << exported.Output;
    const std::string text = ReadBytes(folder.Path() / "out/all.ics");
    EXPECT_EQ(withoutMadeUid(TodoBlocks(text)), withoutMadeUid(expected));
    // Every UID the files gave is there; and a second export is the same file.
    EXPECT_EQ(TodoBlocks(text).size(), expected.size());
    ASSERT_EQ(ExitCode(folder.Run({"--export", "out/again.ics"})), 0);
    EXPECT_EQ(ReadBytes(folder.Path() / "out/again.ics"), text);

    if (!HasPythonIcalendar()) GTEST_SKIP() << "Debian's python3-icalendar is not installed";
    const TCommandResult python = PythonIcalendarReads(folder.Path() / "out");
    EXPECT_TRUE(python.Succeeded()) << python.Output;
}

INSTANTIATE_TEST_SUITE_P(CodePages, CalendarRoundTrip, testing::Values("WINDOWS-1251", "UTF-8"),
                         [](const testing::TestParamInfo<std::string>& AInfo) { return RowName(AInfo.param); });

// A window runs on the folder: the command line hands it the job, prints its
// answer, and finds the tasks in the file once it ends.
TEST(CalendarCommand, AWindowRunningOnTheFolderDoesTheJob)
{
    const TTaskFolder folder;
    fs::create_directories(folder.TaskFile().parent_path());
    WriteBytes(folder.TaskFile(), kOneTask);
    WriteBytes(folder.Path() / "in.ics", kTwoTasks);
    TProgramRunOptions options;
    for (const auto& [name, value] : folder.Env()) options.Environment.push_back(name + "=" + *value);
    // A copy of its own, so the log beside it shows what the window did.
    fs::copy_file(ZM_TASKS_EXE, folder.Path() / "ZM_Tasks");
    TProgramRun window(folder.Path() / "ZM_Tasks", folder.Path(), options);
    ASSERT_TRUE(window.WaitHandles(SIGTERM));

    const TCommandResult imported = folder.Run({"--import", "in.ics"});
    EXPECT_EQ(ExitCode(imported), 0) << imported.Output;
    EXPECT_EQ(imported.Output, "Импорт из \"" + (folder.Path() / "in.ics").string() +
                                   "\": добавлено 2, обновлено 0, без изменений 0\n");
    const std::string file = ReadBytes(folder.TaskFile());
    EXPECT_NE(file.find(WideToAnsi(u"Вторая")), std::string::npos);
    const std::string log = ReadBytes(folder.Path() / "Logs/ZM_Tasks.log");
    EXPECT_NE(log.find(WideToAnsi(u"Импорт из")), std::string::npos) << "the window did the job";

    const TCommandResult exported = folder.Run({"--export", "out.ics"});
    EXPECT_EQ(ExitCode(exported), 0) << exported.Output;
    EXPECT_EQ(TodoBlocks(ReadBytes(folder.Path() / "out.ics")).size(), 3u);
    const TCommandResult missing = folder.Run({"--import", "none.ics"});
    EXPECT_EQ(ExitCode(missing), 66) << missing.Output;

    ASSERT_EQ(::kill(window.Pid(), SIGTERM), 0);
    const int status = window.WaitEnd();
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(folder.TaskFile()), file);
}

// What goes between two sessions: only a whole file name with a known job.
TEST(CalendarCommand, AHandedJobIsAFileNameAndNothingElse)
{
    const TCalendarJob job{TCalendarJobKind::Export, "/tmp/a b\n; rm -rf ~.ics"};
    const std::optional<TCalendarJob> back = DecodeCalendarJob(EncodeCalendarJob(job));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Kind, job.Kind);
    EXPECT_EQ(back->Path, job.Path);
    for (const QByteArray bad : {QByteArray("import\nrelative.ics"), QByteArray("run\n/bin/sh"), QByteArray("import"),
                                 QByteArray("import\n"), QByteArray("import\n/a\0b", 11)})
        EXPECT_FALSE(DecodeCalendarJob(bad)) << bad.toStdString();
    const TCalendarJobResult answer = DecodeCalendarAnswer(EncodeCalendarAnswer({65, "строка\nещё", false}));
    EXPECT_EQ(answer.ExitCode, 65);
    EXPECT_EQ(answer.Line, "строка\nещё");
    EXPECT_EQ(DecodeCalendarAnswer("garbage").ExitCode, CalendarExit::NoAnswer);
}

} // namespace
