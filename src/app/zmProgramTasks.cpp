#include "app/zmProgramTasks.h"

#include "platform/AnsiText.h"

#include <filesystem>
#include <utility>

TZMProgramTasks::TZMProgramTasks(TProgramStart AStart) : TZMProgram(std::move(AStart)) {}

void TZMProgramTasks::InitObjects()
{
    TZMProgram::InitObjects();
    FTasks = TAITaskList::Create(nullptr, 0);
}

void TZMProgramTasks::DoneObjects()
{
    if (const ComPtr<TAITaskList> tasks = std::exchange(FTasks, nullptr)) {
        try {
            tasks->Dispose();
        } catch (...) {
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

ComPtr<TAITask> TZMProgramTasks::TaskAt(std::int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= TaskCount()) return nullptr;
    return FTasks->GetTask(AIndex);
}

bool TZMProgramTasks::DeleteTask(std::int32_t AIndex)
{
    if (AIndex < 0 || AIndex >= TaskCount()) return false;
    return FTasks->Delete(AIndex);
}

TAITaskList* TZMProgramTasks::Tasks() const
{
    return FTasks.get();
}

void TZMProgramTasks::LoadTasks()
{
    if (FTasks) FTaskFile.Load(*FTasks);
}

bool TZMProgramTasks::SaveTasks()
{
    if (!FTasks) return false;
    const TFileResult result = FTaskFile.Save(*FTasks);
    const std::string& path = FTaskFile.Path();
    if (!result.Ok()) {
        ReportFileError(ltError, u"Ошибка записи файла заданий \"%s\": %s", path, result.Errno);
        return false;
    }
    if (result.BackupErrno)
        ReportFileError(ltWarning, u"Не удалось сохранить копию файла заданий \"%s\": %s",
                        FTaskFile.BackupPath(), result.BackupErrno);
    if (result.SyncErrno)
        ReportFileError(ltWarning, u"Ошибка сброса на диск папки файла заданий \"%s\": %s", path,
                        result.SyncErrno);
    return true;
}

void TZMProgramTasks::ReportFileError(TLogTypeMessage AType, std::u16string_view AFormat, const std::string& APath,
                                      int AErrno) noexcept
{
    try {
        std::error_code ignored;
        const std::filesystem::path full = std::filesystem::absolute(APath, ignored);
        Log(lgGeneral, AType, WideToAnsi(AFormat),
            {Utf8ToWide(full.empty() ? APath : full.string()), Utf8ToWide(ErrnoText(AErrno))});
    } catch (...) {
    }
}
