/*
 * Builds the Russian texts that tell the user how loading or saving the task file went. Each text
 * is made from the counts, paths and errno values of a load or save report and nothing is kept
 * between calls. The functions only return strings; showing them is left to the caller. Paths go
 * through Quoted and errno values through Reason, so all messages name them alike.
 */
#include "app/TaskStoreMessages.h"

#include <QStringList>

namespace {

QString Quoted(const std::string& APath)
{
    return QStringLiteral("«%1»").arg(QString::fromStdString(APath));
}

QString Reason(int AErrno)
{
    return QString::fromStdString(ErrnoText(AErrno));
}

QString UnreadableText(const TTaskLoadReport& AReport, const std::string& AFullPath,
                       const std::string& AEmergencyFolder)
{
    // One arg call fills all three places in a single pass, so a path that itself contains "%1" is
    // not taken for a place to fill. Chained calls would lose that.
    return QStringLiteral("Не удалось прочитать файл заданий %1: %2.\nФайл не будет изменён. Задания этого "
                          "сеанса будут сохраняться в аварийную копию в папке %3.")
        .arg(Quoted(AFullPath), Reason(AReport.Errno), Quoted(AEmergencyFolder));
}

QString RepairedText(const TTaskLoadReport& AReport, const std::string& AFullPath)
{
    QString text = QStringLiteral("Файл заданий %1 был повреждён; задания прочитаны по их записям, и файл "
                                  "будет записан исправленным.")
                       .arg(Quoted(AFullPath));
    // Here arg works on the added sentence alone; the text before it already holds a path and must
    // not be searched for places again. An empty DamagedCopyPath means no copy was made, and
    // DamagedCopyErrno then gives the reason.
    if (!AReport.DamagedCopyPath.empty())
        return text + QStringLiteral(" Файл в прежнем виде сохранён как %1.").arg(Quoted(FullPath(AReport.DamagedCopyPath)));
    return text + QStringLiteral(" Сохранить файл в прежнем виде не удалось: %1.").arg(Reason(AReport.DamagedCopyErrno));
}

QString UnloadedText(const TTaskLoadReport& AReport)
{
    return QStringLiteral("Не удалось прочитать записей: %1 (дата или время не распознаны). Эти задания не "
                          "показаны в списке и остаются в файле без изменений.")
        .arg(static_cast<qulonglong>(AReport.Unloaded));
}

QString OtherLocaleText(const TTaskLoadReport& AReport)
{
    return QStringLiteral("Записей с датами в форме других региональных настроек: %1 (например, 12/15/2026 "
                          "13:05:00 — месяц, день, год); они прочитаны в этой форме. Проверьте даты этих заданий: "
                          "при следующей записи файл получит форму текущих региональных настроек.")
        .arg(static_cast<qulonglong>(AReport.OtherLocaleForms));
}

} // namespace

QString LoadReportText(const TTaskLoadReport& AReport, const std::string& AFullPath,
                       const std::string& AEmergencyFolder)
{
    // The findings are independent: a repaired file with 3 unread records gives two paragraphs
    // with a blank line between them. With no finding the join of an empty list gives an empty
    // string.
    QStringList parts;
    if (AReport.Errno) parts << UnreadableText(AReport, AFullPath, AEmergencyFolder);
    if (AReport.Repaired) parts << RepairedText(AReport, AFullPath);
    if (AReport.Unloaded) parts << UnloadedText(AReport);
    if (AReport.OtherLocaleForms) parts << OtherLocaleText(AReport);
    return parts.join(QStringLiteral("\n\n"));
}

QString SaveFailureText(const TTaskSaveReport& AReport, const std::string& AFullPath)
{
    QString text = QStringLiteral("Не удалось записать файл заданий %1: %2.")
                       .arg(Quoted(AFullPath), Reason(AReport.File.File.Errno));
    if (AReport.Kept())
        return text + QStringLiteral("\nЗадания сохранены в аварийную копию %1.").arg(Quoted(FullPath(AReport.EmergencyPath)));
    // No copy kept and no error from one either: only the task file's failure is told.
    if (!AReport.EmergencyErrno) return text;
    // The path brings its own leading space, so without a path the sentence closes up with no
    // double space.
    const QString where = AReport.EmergencyPath.empty() ? QString() : u' ' + Quoted(FullPath(AReport.EmergencyPath));
    return text + QStringLiteral("\nАварийную копию%1 записать тоже не удалось: %2. Изменения есть только в "
                                 "памяти программы.")
                      .arg(where, Reason(AReport.EmergencyErrno));
}

QString ConflictText(const TTaskSaveReport& AReport, const std::string& AFullPath)
{
    return QStringLiteral("Файл заданий %1 был изменён другой программой после того, как эта его прочитала. "
                          "Та версия сохранена рядом как %2, а в файл записан список этой программы.")
        .arg(Quoted(AFullPath), Quoted(FullPath(AReport.File.ConflictCopyPath)));
}
