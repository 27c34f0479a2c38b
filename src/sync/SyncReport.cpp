/*
 * Builds the Russian one-line text for a sync's outcome, with the host used only when describing
 * an error.
 */
#include "sync/SyncReport.h"

QString DescribeSyncReport(const TSyncReport& AReport, const QString& AHost)
{
    const QString counts = QStringLiteral("отправлено %1, получено %2, конфликтов %3")
                               .arg(AReport.Sent)
                               .arg(AReport.Received)
                               .arg(AReport.Conflicts);
    switch (AReport.Outcome) {
    case TSyncOutcome::Completed: return counts;
    case TSyncOutcome::Busy: return QStringLiteral("синхронизация уже идёт");
    case TSyncOutcome::Refused:
        // An emptied list names just the earlier count; otherwise Lost 40 and Known 50 read as 40
        // of 50.
        if (AReport.Deletions.Emptied)
            return QStringLiteral("синхронизация не выполнена: список задач на сервере пуст (было %1), "
                                  "удалять задачи здесь без подтверждения нельзя")
                .arg(AReport.Deletions.Known);
        return QStringLiteral("синхронизация не выполнена: на сервере пропало %1 из %2 задач, "
                              "удалять их здесь без подтверждения нельзя")
            .arg(AReport.Deletions.Lost)
            .arg(AReport.Deletions.Known);
    case TSyncOutcome::Failed: break;
    }
    // Both texts go into one arg call, so a %1 or %2 inside the error description is not taken for
    // a placeholder. The counts are included because a failed run may already have sent or
    // received tasks.
    return QStringLiteral("синхронизация не завершена: %1 (%2)").arg(DescribeCalDavError(AReport.Error, AHost), counts);
}
