/*
 * Reads the tasks from their file into the list, and later writes the list back as text, with the
 * identities going to a side file after it. The work on the files is guarded by FFileLock and its
 * outcome comes back as a report, which separate methods turn into log lines; this lets a write
 * run on another thread while the list and the log stay with the caller. The list exists only
 * between InitObjects and DoneObjects, and outside that span the queries answer with zero, an
 * empty value or false.
 */
#include "app/zmProgramTasks.h"

#include "platform/AnsiText.h"
#include "platform/FileStore.h"
#include "platform/LargePages.h"
#include "platform/NeverRaises.h"

#include <cerrno>
#include <filesystem>
#include <utility>

TZMProgramTasks::TZMProgramTasks(TProgramStart AStart) : TZMProgram(std::move(AStart)) {}

void TZMProgramTasks::InitObjects()
{
    TZMProgram::InitObjects();
    FTasks = std::make_unique<TTaskListModel>();
    // The identities are built on a reference to the list, so the list has to exist first.
    FIdentities = std::make_unique<TTaskIdentities>(*FTasks);
}

void TZMProgramTasks::DoneObjects()
{
    FIdentities.reset();
    // The member is emptied before Dispose runs, so code reached from there finds no list through
    // TaskModel, and a second call skips this block. The local pointer frees the list whether or
    // not Dispose throws.
    if (const std::unique_ptr<TTaskListModel> tasks = std::exchange(FTasks, nullptr)) {
        try {
            tasks->Dispose();
        } catch (...) {
            // The inherited teardown must also happen when Dispose fails; the exception then goes
            // on to the caller.
            TZMProgram::DoneObjects();
            throw;
        }
    }
    TZMProgram::DoneObjects();
}

std::int32_t TZMProgramTasks::TaskCount() const
{
    return FTasks ? FTasks->Count() : 0;
}

TTaskView TZMProgramTasks::TaskAt(std::int32_t AIndex) const
{
    return FTasks ? FTasks->At(AIndex) : TTaskView();
}

bool TZMProgramTasks::DeleteTask(std::int32_t AIndex)
{
    return FTasks && FTasks->Delete(AIndex, TChangeSource::User);
}

void TZMProgramTasks::LoadTasks()
{
    if (!FTasks) return;
    // The lock covers just the reading of the file and is released before the logging and the
    // identities. FFileLock is not recursive, so a method that takes it must not be called from
    // inside this callback.
    FTasks->Load([this](TAITaskList& AList) {
        const std::lock_guard lock(FFileLock);
        FLoadReport = FTaskFile.Load(AList);
    });
    LogLoadReport();
    // Comes after the load because it needs both the rows and the load report's Errno.
    LoadIdentities();
    // The files' bytes and the side file as read were passing; with many
    // tasks they were several times what stays.
    GiveBackFreeMemory();
}

void TZMProgramTasks::LoadIdentities()
{
    // Without the task file's records there is nothing to match: the side
    // file stays as it is, as the task file does.
    if (!FIdentities || FLoadReport.Errno) return;
    TFileBytes bytes;
    const TReadResult read = ReadWholeFile(TTaskIdentities::FilePath, bytes);
    // A side file that does not exist (ENOENT) is an ordinary case and gives no warning; other
    // read errors do. In both cases the rows are matched against an empty text below.
    if (!read.Ok() && read.Errno != ENOENT)
        Report(ltWarning, u"Файл идентификаторов заданий \"%s\" не прочитан: %s; задания получат новые",
               {Utf8ToWide(FullPath(TTaskIdentities::FilePath)), Utf8ToWide(ErrnoText(read.Errno))});
    FIdentities->AdoptText(read.Ok() ? bytes.View() : std::string_view());
}

bool TZMProgramTasks::SaveTasks()
{
    if (!FTasks) return false;
    // Both temporaries live until the end of this statement, so the views into their text stay
    // valid throughout the write.
    const TTaskSaveResult report = WriteTasksText(TasksSnapshot().Text(), true, IdentitiesText());
    LogSaveReport(report);
    return report.Saved();
}

TTaskFileSnapshot TZMProgramTasks::TasksSnapshot()
{
    return FTasks ? FTaskFile.Snapshot(FTasks->List()) : TTaskFileSnapshot();
}

TLargeText TZMProgramTasks::IdentitiesText() const
{
    // After a failed load the text is empty, which WriteTasksText takes as "leave the side file
    // alone", so identities that were never read in are not overwritten.
    return FIdentities && !FLoadReport.Errno ? FIdentities->Text() : TLargeText();
}

std::string TZMProgramTasks::TasksText() const
{
    return FTasks ? TTaskFile::BuildText(FTasks->List(), FTaskFile.Unloaded()) : std::string();
}

TTaskSaveResult TZMProgramTasks::WriteTasksText(std::string_view AText, bool AEmergencyCopy,
                                                std::string_view AIdentities)
{
    // Held across all the writes of one save, so the task file and side file of two saves cannot
    // interleave.
    const std::lock_guard lock(FFileLock);
    TTaskSaveResult report = FTaskFile.SaveText(AText);
    // The side file follows only a task file that was written, so it never describes tasks that
    // failed to reach the disk. Its error has fields of its own and does not turn the save into a
    // failure.
    if (report.Saved() && !AIdentities.empty()) {
        const TReplaceResult side = ReplaceFileContents(TTaskIdentities::FilePath, AIdentities);
        report.IdentitiesErrno = side.Errno;
        report.IdentitiesPath = side.ErrorPath;
    }
    if (report.Saved() || !AEmergencyCopy) return report;
    report.EmergencyErrno = FEmergencyCopy.Write(AText);
    report.EmergencyPath = FEmergencyCopy.Path();
    return report;
}

TFileStatus TZMProgramTasks::WriteIdentitiesText(std::string_view AIdentities)
{
    const std::lock_guard lock(FFileLock);
    const TReplaceResult written = ReplaceFileContents(TTaskIdentities::FilePath, AIdentities);
    return {written.Errno, written.ErrorPath};
}

bool TZMProgramTasks::TaskFileChangedOnDisk() const
{
    const std::lock_guard lock(FFileLock);
    return FTaskFile.ChangedOnDisk();
}

std::string TZMProgramTasks::TaskFileFullPath() const
{
    return FullPath(FTaskFile.Path());
}

// The conditions are checked independently, so one load can give several lines: a repaired file
// with 3 unloaded records gives two warnings. Only the two about the damaged copy exclude each
// other.
void TZMProgramTasks::LogLoadReport()
{
    const std::u16string path = Utf8ToWide(TaskFileFullPath());
    if (FLoadReport.StaleRemoved)
        Report(ltInformation, u"Удалены остатки прерванной записи файла заданий \"%s\": %d",
               {path, FLoadReport.StaleRemoved});
    if (FLoadReport.Errno)
        Report(ltError, u"Файл заданий \"%s\" не прочитан и не будет изменён: %s",
               {path, Utf8ToWide(ErrnoText(FLoadReport.Errno))});
    if (FLoadReport.Repaired && !FLoadReport.DamagedCopyPath.empty())
        Report(ltWarning, u"Файл заданий \"%s\" повреждён и прочитан по записям; прежний вид сохранён в \"%s\"",
               {path, Utf8ToWide(FullPath(FLoadReport.DamagedCopyPath))});
    if (FLoadReport.Repaired && FLoadReport.DamagedCopyPath.empty())
        Report(ltWarning, u"Файл заданий \"%s\" повреждён и прочитан по записям; прежний вид не сохранён: %s",
               {path, Utf8ToWide(ErrnoText(FLoadReport.DamagedCopyErrno))});
    if (FLoadReport.Unloaded)
        Report(ltWarning, u"Файл заданий \"%s\": не прочитано записей: %d; они остаются в файле",
               {path, static_cast<long long>(FLoadReport.Unloaded)});
    if (FLoadReport.OtherLocaleForms)
        Report(ltWarning,
               u"Файл заданий \"%s\": записей с датами в форме других региональных настроек: %d; они прочитаны "
               u"в этой форме и при следующей записи получат форму текущих",
               {path, static_cast<long long>(FLoadReport.OtherLocaleForms)});
}

void TZMProgramTasks::LogSaveReport(const TTaskSaveResult& AReport)
{
    const std::u16string path = Utf8ToWide(TaskFileFullPath());
    if (AReport.StaleRemoved)
        Report(ltInformation, u"Удалены остатки прерванной записи файла заданий \"%s\": %d",
               {path, AReport.StaleRemoved});
    if (!AReport.Saved()) {
        Report(ltError, u"Ошибка записи файла заданий \"%s\": %s", {path, Utf8ToWide(ErrnoText(AReport.Errno))});
        // An error without a path means there is no file to name; an error with a path names it; a
        // path without an error is a copy that was written. When neither is set, no copy was asked
        // for and nothing is added.
        if (AReport.EmergencyPath.empty() && AReport.EmergencyErrno)
            Report(ltError, u"Аварийная копия заданий не записана: %s", {Utf8ToWide(ErrnoText(AReport.EmergencyErrno))});
        else if (AReport.EmergencyErrno)
            Report(ltError, u"Аварийная копия заданий \"%s\" не записана: %s",
                   {Utf8ToWide(FullPath(AReport.EmergencyPath)), Utf8ToWide(ErrnoText(AReport.EmergencyErrno))});
        else if (!AReport.EmergencyPath.empty())
            Report(ltWarning, u"Задания записаны в аварийную копию \"%s\"", {Utf8ToWide(FullPath(AReport.EmergencyPath))});
        // The lines below concern a task file that was replaced, so they are warnings beside a
        // successful save.
        return;
    }
    if (AReport.IdentitiesErrno)
        Report(ltWarning, u"Файл идентификаторов заданий \"%s\" не записан: %s; запись будет повторена",
               {Utf8ToWide(FullPath(AReport.IdentitiesPath.empty() ? TTaskIdentities::FilePath : AReport.IdentitiesPath)),
                Utf8ToWide(ErrnoText(AReport.IdentitiesErrno))});
    if (!AReport.ConflictCopyPath.empty())
        Report(ltWarning, u"Файл заданий \"%s\" был изменён другой программой; та версия сохранена в \"%s\"",
               {path, Utf8ToWide(FullPath(AReport.ConflictCopyPath))});
    if (AReport.BackupErrno)
        Report(ltWarning, u"Не удалось сохранить копию файла заданий \"%s\": %s",
               {Utf8ToWide(FullPath(AReport.BackupPath)), Utf8ToWide(ErrnoText(AReport.BackupErrno))});
    if (AReport.SyncErrno)
        Report(ltWarning, u"Ошибка сброса на диск папки файла заданий \"%s\": %s",
               {path, Utf8ToWide(ErrnoText(AReport.SyncErrno))});
}

void TZMProgramTasks::LogSavedAfterFailure()
{
    Report(ltInformation, u"Задания записаны в файл заданий \"%s\"", {Utf8ToWide(TaskFileFullPath())});
}

void TZMProgramTasks::LogLine(TLogTypeMessage AType, const std::u16string& AText) noexcept
{
    // The text goes in as a parameter, not as the format, so a percent sign in it, as in "50%", is
    // not read as a placeholder.
    Report(AType, u"%s", {AText});
}

void TZMProgramTasks::Report(TLogTypeMessage AType, std::u16string_view AFormat, const TParams& AParams) noexcept
{
    // The format is converted inside the guarded call, so a failure there is swallowed as one in
    // Log is.
    NeverRaises([&] { Log(lgGeneral, AType, WideToAnsi(AFormat), AParams); });
}

std::string FullPath(const std::string& APath)
{
    std::error_code ignored;
    // On an error this overload returns an empty path, and the path is then shown as given.
    // Normalizing works on the text alone: from /home/u, "./DataBase/tasks.txt" becomes
    // "/home/u/DataBase/tasks.txt", whether or not the file exists.
    const std::filesystem::path full = std::filesystem::absolute(APath, ignored);
    return full.empty() ? APath : full.lexically_normal().string();
}
