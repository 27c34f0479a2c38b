#include "app/TaskSaving.h"

#include "app/MessageBox.h"
#include "app/TaskStoreMessages.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

namespace {

const QString kTitle = QStringLiteral("Управление заданиями");

TTaskSaveResult OutOfMemory()
{
    TTaskSaveResult report;
    report.Errno = ENOMEM;
    return report;
}

// The side file not written: the task file was not touched.
TTaskSaveResult SideFailure(int AErrno, std::string APath = {})
{
    TTaskSaveResult report;
    report.IdentitiesErrno = AErrno;
    report.IdentitiesPath = std::move(APath);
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
    const auto writeSide = [this](std::string_view AIdentities) {
        try {
            const TFileStatus side = FProgram.WriteIdentitiesText(AIdentities);
            return SideFailure(side.Errno, side.Ok() ? std::string() : side.Path);
        } catch (const std::bad_alloc&) {
            return SideFailure(ENOMEM);
        }
    };
    const auto written = [this] {
        QMetaObject::invokeMethod(this, &TTaskSaving::CollectWrites, Qt::QueuedConnection);
    };
    FWriter = std::make_unique<TTaskWriter>(write, writeSide, written);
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
    FSideRevision = SideRevision();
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
    const TTaskListModel* tasks = FProgram.TaskModel();
    return tasks ? tasks->Revision() : 0;
}

std::uint64_t TTaskSaving::SideRevision() const
{
    const TTaskIdentities* identities = FProgram.Identities();
    return identities ? identities->Revision() : 0;
}

bool TTaskSaving::Unsaved() const
{
    return FFileRevision != Revision();
}

bool TTaskSaving::SideUnsaved() const
{
    // Beside a task file that was not read the side file stays as it is.
    return !FProgram.LoadReport().Errno && FSideRevision != SideRevision();
}

bool TTaskSaving::SideWaiting() const
{
    // Only beside a task file that holds the list, so the side file never
    // speaks of rows the task file does not have.
    return !Unsaved() && SideUnsaved() && FHandedSideRevision != SideRevision();
}

void TTaskSaving::TasksChanged(const TTaskListChange& AChange) noexcept
{
    if (AChange.Source != TChangeSource::Load && !FTimer.isActive()) FTimer.start();
}

void TTaskSaving::StartWrite()
{
    const bool tasks = Unsaved() && FHandedRevision != Revision();
    if (!tasks && !SideWaiting()) return;
    if (FAsking) { // once the question is answered
        FTimer.start();
        return;
    }
    if (tasks) HandTasks();
    else HandSide();
}

void TTaskSaving::HandTasks()
{
    TTaskFileSnapshot text;
    TLargeText identities;
    try {
        text = FProgram.TasksSnapshot(); // on this thread
        identities = FProgram.IdentitiesText();
    } catch (const std::bad_alloc&) {
        AskAfterFailure(OutOfMemory());
        return;
    }
    FHandedRevision = Revision();
    FHandedSideRevision = SideRevision(); // after the text: making it may give a row its UID
    FWriter->Write(std::move(text), *FHandedRevision, true, std::move(identities), *FHandedSideRevision);
}

void TTaskSaving::HandSide()
{
    TLargeText identities;
    try {
        identities = FProgram.IdentitiesText();
    } catch (const std::bad_alloc&) {
        FProgram.LogSaveReport(SideFailure(ENOMEM));
        return;
    }
    FHandedSideRevision = SideRevision();
    FWriter->WriteSide(std::move(identities), *FHandedSideRevision);
}

void TTaskSaving::SaveSideNow()
{
    if (!SideUnsaved()) return;
    HandSide();
    FWriter->Wait();
    for (const TTaskWriter::TDone& done : FWriter->TakeDone()) Finish(done);
}

void TTaskSaving::CollectWrites()
{
    for (const TTaskWriter::TDone& done : FWriter->TakeDone())
        if (!Finish(done)) AskAfterFailure(done.Report);
    // Side state that changed while the tasks were on their way.
    if (SideWaiting() && !FTimer.isActive()) FTimer.start();
}

bool TTaskSaving::Finish(const TTaskWriter::TDone& ADone)
{
    FProgram.LogSaveReport(ADone.Report);
    if (ADone.SideOnly) {
        NoteSide(ADone);
        return true; // a failure is in the log, never asked about
    }
    emit Written(ADone.Report.Saved());
    if (!ADone.Report.Saved()) {
        FLastFailed = true;
        return false;
    }
    // The log said where the tasks went; it now says they are home.
    if (std::exchange(FLastFailed, false)) FProgram.LogSavedAfterFailure();
    FFileRevision = ADone.Revision;
    NoteSide(ADone);
    FSavedThisSession = true;
    FFailureTold = false;
    if (ADone.Report.ConflictCopyPath.empty() || !FMayTell) return true;
    FAsking = true;
    TMessageBox::Tell(FWindow, QMessageBox::Warning, kTitle,
                      ConflictText(ADone.Report, FProgram.TaskFileFullPath()));
    FAsking = false;
    return true;
}

void TTaskSaving::NoteSide(const TTaskWriter::TDone& ADone)
{
    // A side file not written is written again at the next save.
    if (ADone.Report.IdentitiesErrno) FSideRevision.reset();
    else FSideRevision = ADone.SideRevision;
}

TTaskSaveResult TTaskSaving::SaveNow(bool AEmergencyCopy)
{
    TTaskFileSnapshot text = FProgram.TasksSnapshot();
    TLargeText identities = FProgram.IdentitiesText();
    FHandedRevision = Revision();
    FHandedSideRevision = SideRevision();
    FWriter->Write(std::move(text), *FHandedRevision, AEmergencyCopy, std::move(identities), *FHandedSideRevision);
    FWriter->Wait();
    TTaskSaveResult last;
    for (const TTaskWriter::TDone& done : FWriter->TakeDone()) {
        Finish(done);
        if (!done.SideOnly) last = done.Report;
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
        SaveSideNow();
        return TTasksKept::InFile;
    }
    const bool ask = AAsk && !TMessageBox::NobodyToAsk();
    while (true) {
        const TTaskSaveResult report = SaveNow();
        if (report.Saved()) {
            SaveSideNow(); // a side write that failed before
            return TTasksKept::InFile;
        }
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
    // Only told: the repaired file's save goes on while nobody has read it.
    TMessageBox::Tell(FWindow, report.Errno ? QMessageBox::Critical : QMessageBox::Warning, kTitle, text);
}
