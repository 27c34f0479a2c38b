#include "app/TaskSaving.h"

#include "app/MessageBox.h"
#include "app/TaskStoreMessages.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

const QString kTitle = QStringLiteral("Управление заданиями");

TTaskSaveResult OutOfMemory()
{
    TTaskSaveResult report;
    report.Errno = ENOMEM;
    return report;
}

QString ExitQuestion(const TTaskSaveResult& AReport)
{
    return QStringLiteral("\n\n«Повторить» — попробовать записать ещё раз; «Пропустить» — выйти%1; «Отмена» — "
                          "вернуться к списку заданий.")
        .arg(AReport.Kept() ? QStringLiteral(", задания останутся в аварийной копии")
                            : QStringLiteral(", потеряв изменения этого сеанса"));
}

} // namespace

int ExitCodeOf(TTasksKept AKept)
{
    switch (AKept) {
    case TTasksKept::InEmergencyCopy: return 2;
    case TTasksKept::Nowhere: return 3;
    default: return 0;
    }
}

TTaskSaving::TTaskSaving(TZMProgramTasks& AProgram, QWidget* AWindow) : FProgram(AProgram), FWindow(AWindow)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(kDelayMs);
    connect(&FTimer, &QTimer::timeout, this, &TTaskSaving::StartWrite);
    // A repaired file is written in order soon, as a change would be.
    if (FProgram.LoadReport().Repaired) Changed();
}

TTaskSaving::~TTaskSaving()
{
    FTimer.stop();
    if (FWriter.joinable()) FWriter.join();
}

void TTaskSaving::Changed()
{
    ++FChanges;
    if (!FTimer.isActive()) FTimer.start();
}

void TTaskSaving::StartWrite()
{
    if (!Unsaved()) return;
    if (FWriting || FAsking) { // once the write under way or the question is done
        FTimer.start();
        return;
    }
    const std::uint64_t changes = FChanges;
    std::string_view text;
    try {
        text = FProgram.TasksSnapshot(); // on this thread; untouched until the write is done
    } catch (const std::bad_alloc&) {
        AskAfterFailure(OutOfMemory());
        return;
    }
    FWriting = true;
    FWriter = std::thread([this, text, changes] {
        TTaskSaveResult report;
        try {
            report = FProgram.WriteTasksText(text);
        } catch (const std::bad_alloc&) {
            report = OutOfMemory();
        }
        {
            const std::lock_guard lock(FDoneLock);
            FDone = TDone{std::move(report), changes};
        }
        QMetaObject::invokeMethod(this, &TTaskSaving::CollectWrite, Qt::QueuedConnection);
    });
}

std::optional<TTaskSaving::TDone> TTaskSaving::WaitForWrite()
{
    if (FWriter.joinable()) FWriter.join();
    FWriting = false;
    std::optional<TDone> done;
    {
        const std::lock_guard lock(FDoneLock);
        done.swap(FDone);
    }
    if (done) Finish(done->Report, done->Changes);
    return done;
}

void TTaskSaving::CollectWrite()
{
    if (!FWriting) return; // taken at exit already
    const std::optional<TDone> done = WaitForWrite();
    if (!done) return;
    if (!done->Report.Saved()) AskAfterFailure(done->Report);
    // Changes made meanwhile get their own save; a failed one is not retried
    // on its own, only by the next change or the user.
    if (FChanges > done->Changes && !FTimer.isActive()) FTimer.start();
}

void TTaskSaving::Finish(const TTaskSaveResult& AReport, std::uint64_t AChanges)
{
    FProgram.LogSaveReport(AReport);
    if (!AReport.Saved()) return;
    FSaved = std::max(FSaved, AChanges);
    FFailureTold = false;
    if (AReport.ConflictCopyPath.empty() || !FMayTell) return;
    FAsking = true;
    TMessageBox::Tell(FWindow, QMessageBox::Warning, kTitle, ConflictText(AReport, FProgram.TaskFileFullPath()));
    FAsking = false;
}

TTaskSaveResult TTaskSaving::SaveNow()
{
    const std::uint64_t changes = FChanges;
    TTaskSaveResult report = FProgram.WriteTasksText(FProgram.TasksSnapshot());
    Finish(report, changes);
    return report;
}

void TTaskSaving::AskAfterFailure(TTaskSaveResult AReport)
{
    // Once per run of failures: the emergency copy follows every later change.
    if (FFailureTold) return;
    FFailureTold = true;
    FAsking = true;
    const std::string path = FProgram.TaskFileFullPath();
    while (TMessageBox::Ask(FWindow, QMessageBox::Critical, kTitle,
                            SaveFailureText(AReport, path) + QStringLiteral("\n\nПовторить запись?"),
                            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel,
                            QMessageBox::Cancel) == QMessageBox::Retry) {
        AReport = SaveNow();
        if (AReport.Saved()) break;
    }
    FAsking = false;
}

TTasksKept TTaskSaving::SaveForExit(bool AAsk)
{
    FMayTell = AAsk; // no box at all when the caller cannot have one
    FTimer.stop();
    WaitForWrite();
    if (!Unsaved()) {
        // Written as designed, unless this session's last save is there
        // already, or a newer version (or the file could not be read); a
        // failure loses nothing.
        if (FSaved == 0 && !FProgram.TaskFileChangedOnDisk())
            FProgram.LogSaveReport(FProgram.WriteTasksText(FProgram.TasksSnapshot(), false));
        return TTasksKept::InFile;
    }
    const bool ask = AAsk && !TMessageBox::NobodyToAsk();
    while (true) {
        const TTaskSaveResult report = SaveNow();
        if (report.Saved()) return TTasksKept::InFile;
        const TTasksKept kept = report.Kept() ? TTasksKept::InEmergencyCopy : TTasksKept::Nowhere;
        if (!ask) return kept;
        const auto answer = TMessageBox::Ask(
            FWindow, QMessageBox::Critical, kTitle,
            SaveFailureText(report, FProgram.TaskFileFullPath()) + ExitQuestion(report),
            QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Ignore) return kept;
        if (answer != QMessageBox::Retry) return TTasksKept::StayOpen;
    }
}

void TTaskSaving::TellLoadReport()
{
    const TTaskLoadReport& report = FProgram.LoadReport();
    const QString text = LoadReportText(report, FProgram.TaskFileFullPath(), FProgram.EmergencyFolder());
    if (text.isEmpty()) return;
    FAsking = true;
    TMessageBox::Tell(FWindow, report.Errno ? QMessageBox::Critical : QMessageBox::Warning, kTitle, text);
    FAsking = false;
}
