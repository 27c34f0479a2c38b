// A task file lists the same tasks at the same moments under every locale it
// may meet: written by the program under one locale, in a locale's own
// 12-hour form or in ISO 8601, and read under another. The user is told once
// when dates were read in another locale's form. Each reading runs in a
// process of its own, started under the reading locale.
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "ChildEnvironment.h"
#include "Files.h"
#include "TempDir.h"
#include "TestLocales.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef ZM_TASK_FILE_IN_LOCALE
#error "ZM_TASK_FILE_IN_LOCALE must name the program that loads the task file"
#endif

namespace fs = std::filesystem;

namespace {

// Days of twelve or less, so a day and month read the wrong way round show;
// mornings, afternoons, midnight, noon and the hour after midnight, so a
// half-day read wrongly shows.
struct TTaskMoments {
    const char* Name;
    TDateTimeParts Start, End;
};
const TTaskMoments kTasks[] = {
    {"morning", {2026, 2, 1, 10, 0, 0}, {2026, 2, 1, 15, 30, 45}},
    {"midnight", {2026, 12, 14}, {2026, 12, 14, 12, 0, 0}},
    {"after-midnight", {2026, 3, 4, 0, 30, 5}, {2026, 3, 4, 23, 59, 59}},
    {"far-years", {1999, 7, 9, 8, 7, 6}, {2100, 11, 12}},
};

using TDateTimeWriter = std::function<std::string(const TDateTimeParts&)>;

std::string TaskFileText(const TDateTimeWriter& AWrite)
{
    std::string text = std::to_string(std::size(kTasks)) + "\r\n";
    for (const TTaskMoments& task : kTasks)
        text += "\r\n" + std::string(task.Name) + "\r\n\xC7\xE0\xE4\xE0\xED\xE8\xE5\r\n\r\n" + AWrite(task.Start) +
                "\r\n" + AWrite(task.End) + "\r\n";
    return text;
}

bool IsMidnight(const TDateTimeParts& AParts)
{
    return AParts.Hour == 0 && AParts.Minute == 0 && AParts.Second == 0;
}

// ISO 8601 with ASeparator between date and time; midnight as the date alone.
TDateTimeWriter Iso(char ASeparator)
{
    return [ASeparator](const TDateTimeParts& AParts) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", AParts.Year, AParts.Month, AParts.Day);
        std::string result = text;
        if (IsMidnight(AParts)) return result;
        std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", ASeparator, AParts.Hour, AParts.Minute, AParts.Second);
        return result + text;
    };
}

void WriteTaskFile(const fs::path& AFolder, const std::string& AText)
{
    WriteBytes(AFolder / "DataBase/tasks.txt", AText);
}

// This test's environment with ALocale for every category.
std::vector<std::string> EnvironmentIn(const char* ALocale)
{
    return EnvironmentWithout({"LC_", "LANG=", "LANGUAGE="},
                              {std::string("LC_ALL=") + ALocale, std::string("LANG=") + ALocale});
}

// Runs the loading program in AFolder under ALocale; its listing, or the
// failure it ended with.
std::string RunInLocale(const fs::path& AFolder, const char* ALocale, bool ASave)
{
    std::vector<std::string> environment = EnvironmentIn(ALocale);
    const std::vector<char*> envp = NullEnded(environment);
    std::string program = ZM_TASK_FILE_IN_LOCALE, save = "--save";
    char* argv[] = {program.data(), ASave ? save.data() : nullptr, nullptr};
    const fs::path listing = AFolder / "listing.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0 && dup2(out, STDOUT_FILENO) >= 0 && chdir(AFolder.c_str()) == 0)
            execve(argv[0], argv, envp.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return "not started";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "ended with status " + std::to_string(status);
    return ReadBytes(listing);
}

// The program's text of one moment, to the millisecond.
std::string MomentText(TDateTime AValue)
{
    return WideToUtf8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", AValue, HomeFormatSettings()));
}

// The listing as names and moments, so a difference reads plainly; a line
// that is not a task's stays as it is.
std::string Readable(const std::string& AListing)
{
    std::istringstream lines(AListing);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, start, end;
        std::getline(fields, name, '\t');
        std::getline(fields, start, '\t');
        std::getline(fields, end);
        char* startEnd = nullptr;
        char* endEnd = nullptr;
        const double startValue = std::strtod(start.c_str(), &startEnd);
        const double endValue = std::strtod(end.c_str(), &endEnd);
        if (start.empty() || end.empty() || *startEnd || *endEnd)
            result += line + "\n";
        else
            result += name + " " + MomentText(startValue) + " " + MomentText(endValue) + "\n";
    }
    return result;
}

// Every task at its moments, none left out, AOtherLocale of them read in
// another locale's form.
std::string ExpectedListing(std::size_t AOtherLocale)
{
    std::string result;
    for (const TTaskMoments& task : kTasks)
        result += std::string(task.Name) + " " + MomentText(EncodeDateTime(task.Start)) + " " +
                  MomentText(EncodeDateTime(task.End)) + "\n";
    return result + "unloaded\t0\nother-locale\t" + std::to_string(AOtherLocale) + "\n";
}

// The listing without the line of what the user was told, and that line.
std::pair<std::string, std::string> SplitTold(const std::string& AListing)
{
    const std::size_t at = AListing.find("told\t");
    if (at == std::string::npos) return {AListing, ""};
    return {AListing.substr(0, at), AListing.substr(at)};
}

// How a case's file comes about, in AFolder; answers the file's text.
using TFileWriter = std::function<std::string(const fs::path& AFolder)>;

TFileWriter Written(const TDateTimeWriter& AWrite)
{
    return [AWrite](const fs::path&) { return TaskFileText(AWrite); };
}

// Saved by the program under ALocale, from a file it reads everywhere.
TFileWriter ProgramWritten(const char* ALocale)
{
    return [ALocale](const fs::path& AFolder) {
        WriteTaskFile(AFolder, TaskFileText(Iso(' ')));
        EXPECT_EQ(Readable(RunInLocale(AFolder, ALocale, true)), ExpectedListing(0)) << "writing under " << ALocale;
        return ReadBytes(AFolder / "DataBase/tasks.txt");
    };
}

// The locale's own strftime text, in AFormat.
TDateTimeWriter LocaleWritten(const char* ALocale, const char* AFormat)
{
    return [ALocale, AFormat](const TDateTimeParts& AParts) {
        locale_t locale = newlocale(LC_ALL_MASK, ALocale, static_cast<locale_t>(nullptr));
        tm moment{};
        moment.tm_year = AParts.Year - 1900;
        moment.tm_mon = AParts.Month - 1;
        moment.tm_mday = AParts.Day;
        moment.tm_hour = AParts.Hour;
        moment.tm_min = AParts.Minute;
        moment.tm_sec = AParts.Second;
        char text[64] = {};
        if (locale) strftime_l(text, sizeof text, AFormat, &moment, locale);
        if (locale) freelocale(locale);
        return std::string(text);
    };
}

// Line 6 of a file: the first task's start.
std::string FirstStart(const std::string& AText)
{
    std::istringstream lines(AText);
    std::string line;
    for (int k = 0; k < 6 && std::getline(lines, line);) ++k;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

} // namespace

TEST(TaskFileLocales, EveryTaskIsListedWithTheSameMomentUnderEveryLocale)
{
    ASSERT_TRUE(LocaleInstalled(kRussianLocale));
    ASSERT_TRUE(LocaleInstalled(kUsLocale));
    const std::vector<const char*> everyLocale = {"C", kRussianLocale, kUsLocale};
    struct TCase {
        const char* Meaning;
        TFileWriter Write;
        const char* FirstStart; // shows the file is in the form the case names
        // The locale whose own form the file has, when other locales tell the
        // user they read it; none for the home form and ISO 8601.
        const char* ToldElsewhere;
    };
    const TCase cases[] = {
        {"the program's file under C", ProgramWritten("C"), "01.02.2026 10:00:00", nullptr},
        {"the program's file under ru_RU", ProgramWritten(kRussianLocale), "01.02.2026 10:00:00", nullptr},
        {"the program's file under en_US (24-hour)", ProgramWritten(kUsLocale), "02/01/2026 10:00:00", kUsLocale},
        {"en_US's own 12-hour form", Written(LocaleWritten(kUsLocale, "%x %X")), "02/01/2026 10:00:00 AM",
         kUsLocale},
        {"ISO 8601 with a blank", Written(Iso(' ')), "2026-02-01 10:00:00", nullptr},
        {"ISO 8601 with T", Written(Iso('T')), "2026-02-01T10:00:00", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Meaning);
        TempDir folder;
        const std::string text = c.Write(folder.path());
        const std::string firstStart = FirstStart(text);
        EXPECT_EQ(firstStart, c.FirstStart);
        if (firstStart != c.FirstStart) continue; // its readings would tell nothing
        for (const char* reader : everyLocale) {
            SCOPED_TRACE(std::string("read under ") + reader);
            WriteTaskFile(folder.path(), text);
            const bool told = c.ToldElsewhere && std::string(reader) != c.ToldElsewhere;
            const auto [listing, toldLine] = SplitTold(RunInLocale(folder.path(), reader, false));
            EXPECT_EQ(Readable(listing), ExpectedListing(told ? std::size(kTasks) : 0));
            if (told)
                EXPECT_NE(toldLine.find("других региональных настроек: 4 "), std::string::npos) << toldLine;
            else
                EXPECT_EQ(toldLine, "");
        }
    }
}
