/*
 * Runs an import or export on the program's loaded tasks and words the outcome as an exit code and
 * one line. RunCalendarJob refuses to start without the models or after a failed load, then picks
 * the direction. Both directions compare revision counters from before and after the work to tell
 * whether there is anything to save. SaveCalendarJob acts on that flag afterwards, and a task file
 * that cannot be written turns the finished job into a failed one.
 */
#include "app/CalendarJob.h"

#include "identity/CalendarExchange.h"
#include "platform/AnsiText.h"
#include "platform/FileStore.h"

#include <cerrno>

namespace {

std::string Quoted(const std::string& APath)
{
    return "\"" + APath + "\"";
}

// Changed is false here, so a failed job is never followed by a save.
TCalendarJobResult Failed(int ACode, std::string ALine)
{
    return {ACode, std::move(ALine), false};
}

std::string ReadFailureText(int AErrno)
{
    return AErrno == EFBIG ? "файл слишком велик" : ErrnoText(AErrno);
}

TCalendarJobResult Import(TZMProgramTasks& AProgram, const std::string& APath)
{
    const std::string head = "Импорт из " + Quoted(APath);
    TFileBytes bytes;
    const TReadResult read = ReadWholeFile(APath, bytes, kLargestCalendarFile);
    if (!read.Ok())
        return Failed(CalendarExit::Unreadable,
                      head + " не выполнен: " + ReadFailureText(read.Errno) + "; задания не изменены");
    // One sum covers both counters, which works as long as neither goes back. With 5 and 3 the sum
    // is 8: an import that moves the first to 6 gives 9 and asks for a save, while one that finds
    // everything known leaves 8 and does not.
    const std::uint64_t before = AProgram.TaskModel()->Revision() + AProgram.Identities()->Revision();
    const TImportReport report = ImportCalendar(bytes.View(), *AProgram.TaskModel(), *AProgram.Identities());
    if (!report.Ok())
        return Failed(CalendarExit::NoTodo,
                      head + " не выполнен: в файле нет ни одного задания iCalendar (VTODO); задания не изменены");
    std::string line = head + ": добавлено " + std::to_string(report.Added) + ", обновлено " +
                       std::to_string(report.Updated) + ", без изменений " + std::to_string(report.Unchanged);
    if (report.Completed)
        line += ", выполненных и отменённых (в список не входят) " + std::to_string(report.Completed);
    const bool changed = AProgram.TaskModel()->Revision() + AProgram.Identities()->Revision() != before;
    return {CalendarExit::Done, std::move(line), changed};
}

TCalendarJobResult Export(TZMProgramTasks& AProgram, const std::string& APath)
{
    // Taken before ExportCalendar, which may give tasks new UIDs; read any later, the counter
    // would hide them and they would not be saved.
    const std::uint64_t before = AProgram.Identities()->Revision();
    const TExportResult exported = ExportCalendar(*AProgram.TaskModel(), *AProgram.Identities());
    const TReplaceResult written = ReplaceFileContents(APath, exported.Text);
    const std::string head = "Экспорт в " + Quoted(APath);
    if (!written.Ok()) return Failed(CalendarExit::NotWritten, head + " не выполнен: " + ErrnoText(written.Errno));
    // UIDs made for the export are kept, so the tasks are known when the file comes back.
    return {CalendarExit::Done, head + ": записано заданий " + std::to_string(exported.Written),
            AProgram.Identities()->Revision() != before};
}

} // namespace

TCalendarJobResult RunCalendarJob(TZMProgramTasks& AProgram, const TCalendarJob& AJob)
{
    if (!AProgram.TaskModel() || !AProgram.Identities())
        return Failed(CalendarExit::TasksFailed, "Задания недоступны: программа завершает работу");
    // A list whose file could not be read does not stand for that file. Importing into it and
    // saving would put the incomplete list in the file's place, so the job stops before touching
    // anything.
    if (const int error = AProgram.LoadReport().Errno)
        return Failed(CalendarExit::TasksFailed, "Файл заданий " + Quoted(AProgram.TaskFileFullPath()) +
                                                     " не прочитан: " + ErrnoText(error) + "; он не изменён");
    return AJob.Kind == TCalendarJobKind::Import ? Import(AProgram, AJob.Path) : Export(AProgram, AJob.Path);
}

void SaveCalendarJob(TZMProgramTasks& AProgram, const TCalendarJob& AJob, TCalendarJobResult& AResult)
{
    if (AResult.ExitCode != CalendarExit::Done || !AResult.Changed) return;
    if (AJob.Kind == TCalendarJobKind::Export) {
        const TFileStatus saved = AProgram.WriteIdentitiesText(AProgram.IdentitiesText());
        if (!saved.Ok()) // the export is done: the identities are made again next time
            AProgram.Log(lgGeneral, ltWarning, WideToAnsi(u"Файл идентификаторов заданий \"%s\" не записан: %s"),
                         {Utf8ToWide(FullPath(saved.Path)), Utf8ToWide(ErrnoText(saved.Errno))});
        return;
    }
    const TTaskSaveResult saved = AProgram.WriteTasksText(AProgram.TasksSnapshot().Text(), true,
                                                          AProgram.IdentitiesText());
    AProgram.LogSaveReport(saved);
    NoteCalendarSave(AProgram, saved, AResult);
}

// Adds to the line instead of replacing it, so the user reads both what the import did and that it
// did not reach the task file. The path of the emergency copy follows only when one was kept.
void NoteCalendarSave(TZMProgramTasks& AProgram, const TTaskSaveResult& ASaved, TCalendarJobResult& AResult)
{
    const TTaskSaveResult& saved = ASaved;
    if (saved.Saved()) return;
    AResult.ExitCode = CalendarExit::TasksFailed;
    AResult.Line += "; но файл заданий " + Quoted(AProgram.TaskFileFullPath()) + " не записан: " +
                    ErrnoText(saved.Errno) +
                    (saved.Kept() ? "; задания в аварийной копии " + Quoted(FullPath(saved.EmergencyPath)) : "");
}
