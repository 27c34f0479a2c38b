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
    const auto write = [this](std::string_view AText, std::string_view AIdentities, bool AEmergencyCopy) {
        try {
            return FProgram.WriteTasksText(AText, AEmergencyCopy, AIdentities);
        } catch (const std::bad_alloc&) {
            return OutOfMemory();
        }
    };
    const auto written = [this] {
        QMetaObject::invokeMethod(this, &TTaskSaving::CollectWrites, Qt::QueuedConnection);
    };
    FWriter = std::make_unique<TTaskWriter>(write, written);
    if (TTaskListModel* tasks = FProgram.TaskModel()) tasks->AddObserver(*this);
    // State only the side file holds (a sync's, a reminder's) is saved as a change is.
    if (TTaskIdentities* identities = FProgram.Identities())
        identities->SetChanged([this] {
            if (!FTimer.isActive()) FTimer.start();
        });
    // The file holds the list as it was read, unless it had to be repaired:
    // then it is written in order soon, as after a change.
    if (!FProgram.LoadReport().Repaired) FFileRevision = Revision();
    else FTimer.start();
}

TTaskSaving::~TTaskSaving()
{
    FTimer.stop();
    if (TTaskListModel* tasks = FProgram.TaskModel()) tasks->RemoveObserver(*this);
    if (TTaskIdentities* identities = FProgram.Identities()) identities->SetChanged({});
    FWriter.reset();
}

std::uint64_t TTaskSaving::Revision() const
{
    // Both only go up, so their sum changes whenever either does.
    const TTaskListModel* tasks = FProgram.TaskModel();
    const TTaskIdentities* identities = FProgram.Identities();
    return (tasks ? tasks->Revision() : 0) + (identities ? identities->Revision() : 0);
}

bool TTaskSaving::Unsaved() const
{
    return FFileRevision != Revision();
}

void TTaskSaving::TasksChanged(const TTaskListChange& AChange) noexcept
{
    if (AChange.Source != TChangeSource::Load && !FTimer.isActive()) FTimer.start();
}

void TTaskSaving::StartWrite()
{
    if (!Unsaved() || FHandedRevision == Revision()) return;
    if (FAsking) { // once the question is answered
        FTimer.start();
        return;
    }
    TTaskFileSnapshot text;
    std::string identities;
    try {
        text = FProgram.TasksSnapshot(); // on this thread
        identities = FProgram.IdentitiesText();
    } catch (const std::bad_alloc&) {
        AskAfterFailure(OutOfMemory());
        return;
    }
    FHandedRevision = Revision();
    FWriter->Write(std::move(text), *FHandedRevision, true, std::move(identities));
}

void TTaskSaving::CollectWrites()
{
    for (const TTaskWriter::TDone& done : FWriter->TakeDone())
        if (!Finish(done)) AskAfterFailure(done.Report);
}

bool TTaskSaving::Finish(const TTaskWriter::TDone& ADone)
{
    FProgram.LogSaveReport(ADone.Report);
    if (!ADone.Report.Saved()) return false;
    FFileRevision = ADone.Revision;
    FSavedThisSession = true;
    FFailureTold = false;
    if (ADone.Report.ConflictCopyPath.empty() || !FMayTell) return true;
    FAsking = true;
    TMessageBox::Tell(FWindow, QMessageBox::Warning, kTitle,
                      ConflictText(ADone.Report, FProgram.TaskFileFullPath()));
    FAsking = false;
    return true;
}

TTaskSaveResult TTaskSaving::SaveNow(bool AEmergencyCopy)
{
    FHandedRevision = Revision();
    FWriter->Write(FProgram.TasksSnapshot(), *FHandedRevision, AEmergencyCopy, FProgram.IdentitiesText());
    FWriter->Wait();
    TTaskSaveResult last;
    for (const TTaskWriter::TDone& done : FWriter->TakeDone()) {
        Finish(done);
        last = done.Report;
    }
    return last;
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
    FWriter->Wait();
    for (const TTaskWriter::TDone& done : FWriter->TakeDone()) Finish(done);
    if (!Unsaved()) {
        // Written as designed, unless this session's last save is there
        // already, or a newer version (or the file could not be read); a
        // failure loses nothing.
        if (!FSavedThisSession && !FProgram.TaskFileChangedOnDisk()) (void)SaveNow(false);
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
