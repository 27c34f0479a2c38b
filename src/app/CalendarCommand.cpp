/*
 * Turns the import and export switches into a single job and has it done by whichever process
 * holds the task file. Parsing gives either a job or an error text; running then enters the data
 * folder if asked, tries to begin a session, and either works on the tasks here or prints the
 * answer of the session that took the job. The encode and decode pairs fix the message format
 * between the two: a first line with the job word or exit code, then the path or the result line.
 */
#include "app/CalendarCommand.h"

#include "app/DataHome.h"
#include "app/SingleSession.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr char kImportWord[] = "import";
constexpr char kExportWord[] = "export";

int Print(int ACode, const std::string& ALine)
{
    std::FILE* out = ACode == CalendarExit::Done ? stdout : stderr;
    std::fprintf(out, "%s\n", ALine.c_str());
    std::fflush(out);
    return ACode;
}

std::string AbsoluteIn(const std::string& APath)
{
    // With an error_code, absolute() returns an empty path on failure instead of throwing, and the
    // name is then kept as given. Normalising is textual: "../a.ics" in /home/u becomes
    // /home/a.ics.
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(APath, ignored);
    return full.empty() ? APath : full.lexically_normal().string();
}

// Without a window: this process keeps the task file while it works.
int RunHere(const TCalendarJob& AJob)
{
    TProgramPtr<TZMProgramTasks> program = TProgram::Create<TZMProgramTasks>();
    program->LoadTasks();
    TCalendarJobResult result = RunCalendarJob(*program, AJob);
    // Saving comes before printing because a failed save rewrites both the exit code and the line.
    SaveCalendarJob(*program, AJob, result);
    return Print(result.ExitCode, result.Line);
}

} // namespace

TCalendarCommand ParseCalendarCommand(const std::vector<std::string>& AParams)
{
    TCalendarCommand command;
    for (std::size_t i = 0; i < AParams.size(); ++i) {
        const bool import = AParams[i] == kImportSwitch;
        if (!import && AParams[i] != kExportSwitch) continue;
        if (command.Job) {
            command.Error = "Задайте одно: --import ФАЙЛ.ics или --export ФАЙЛ.ics";
            break;
        }
        if (i + 1 >= AParams.size() || AParams[i + 1].empty()) {
            command.Error = "После " + AParams[i] + " нужно имя файла .ics";
            break;
        }
        // Taken as a file name whatever it looks like: "--import -x.ics" reads ./-x.ics.
        command.Job = TCalendarJob{import ? TCalendarJobKind::Import : TCalendarJobKind::Export, AbsoluteIn(AParams[++i])};
    }
    // A second switch can fail after the first one gave a job; dropping that job makes
    // RunCalendarCommand report the usage error instead of running half of the request.
    if (!command.Error.empty()) command.Job.reset();
    return command;
}

int RunCalendarCommand(const TCalendarCommand& ACommand, bool ADataHome)
{
    if (!ACommand.Job) return Print(CalendarExit::Usage, ACommand.Error + " (ZM_Tasks --help)");
    // The folder must be entered before the session begins and the tasks load. The job's path was
    // made absolute during parsing, so this change of directory does not affect it.
    if (ADataHome) {
        std::string folder;
        if (const int error = EnterDataHome(folder))
            return Print(CalendarExit::TasksFailed, DataHomeFailureText(folder, error).toStdString());
    }
    TSingleSession session(TZMProgramTasks::TaskFilePath);
    QByteArray answer;
    switch (session.BeginJob(EncodeCalendarJob(*ACommand.Job), answer)) {
    case TSingleSession::TStart::First: return RunHere(*ACommand.Job);
    case TSingleSession::TStart::Handed: {
        const TCalendarJobResult result = DecodeCalendarAnswer(answer);
        return Print(result.ExitCode, result.Line);
    }
    default:
        return Print(CalendarExit::NoAnswer, "Файл заданий \"" + FullPath(TZMProgramTasks::TaskFilePath) +
                                                 "\" открыт другим запуском программы, который не ответил; "
                                                 "задания не изменены");
    }
}

QByteArray EncodeCalendarJob(const TCalendarJob& AJob)
{
    return QByteArray(AJob.Kind == TCalendarJobKind::Import ? kImportWord : kExportWord) + '\n' +
           QByteArray::fromStdString(AJob.Path);
}

std::optional<TCalendarJob> DecodeCalendarJob(const QByteArray& ABytes)
{
    // Splits at the first line break only, so "import\n/home/u/a.ics" gives the word and the path,
    // and a path containing line breaks survives.
    const qsizetype end = ABytes.indexOf('\n');
    if (end < 0) return std::nullopt;
    const QByteArray word = ABytes.left(end);
    const std::string path = ABytes.mid(end + 1).toStdString();
    // Only a file name, and a whole one: what a later start resolved.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    if (word == kImportWord) return TCalendarJob{TCalendarJobKind::Import, path};
    if (word == kExportWord) return TCalendarJob{TCalendarJobKind::Export, path};
    return std::nullopt;
}

QByteArray EncodeCalendarAnswer(const TCalendarJobResult& AResult)
{
    return QByteArray::number(AResult.ExitCode) + '\n' + QByteArray::fromStdString(AResult.Line);
}

TCalendarJobResult DecodeCalendarAnswer(const QByteArray& ABytes)
{
    const qsizetype end = ABytes.indexOf('\n');
    bool number = false;
    const int code = end < 0 ? 0 : ABytes.left(end).toInt(&number);
    if (!number || code < 0 || code > 255)
        return {CalendarExit::NoAnswer, "Запущенная программа ответила непонятно; задания, возможно, не изменены", false};
    return {code, ABytes.mid(end + 1).toStdString(), false};
}
