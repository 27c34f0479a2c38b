/*
 * Runs one synchronisation from the command line and turns its result into an exit code and a line
 * of text, on stdout when it completed and on stderr otherwise. RunSyncCommand checks the
 * settings, then asks TSingleSession who keeps the task file. If another session does, the job
 * goes there and PrintAnswer repeats its answer; if not, this process loads the tasks, runs the
 * engine and saves what changed. Calls that answer by callback go through Wait, which needs a
 * running Qt application.
 */
#include "app/SyncCommand.h"

#include "app/AppSettings.h"
#include "app/CalendarCommand.h"
#include "app/DataHome.h"
#include "app/MessageBox.h"
#include "app/SingleSession.h"
#include "app/zmProgramTasks.h"
#include "caldav/SecretStore.h"
#include "caldav/SyncSettings.h"
#include "sync/SyncEngine.h"
#include "sync/TaskListSyncLocal.h"

#include <QEventLoop>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

int Fail(int ACode, const QString& ALine)
{
    std::fprintf(stderr, "ZM_Tasks --sync: %s\n", ALine.toUtf8().constData());
    return ACode;
}

// The event loop runs until the callback came.
template <class T>
T Wait(const std::function<void(std::function<void(const T&)>)>& AStart)
{
    // The callback writes into these locals by reference, so it must not come again after Wait has
    // returned.
    std::optional<T> result;
    QEventLoop loop;
    AStart([&](const T& AValue) {
        result = AValue;
        loop.quit();
    });
    // The callback may come inside AStart itself. quit() does nothing to a loop that is not
    // running yet, so exec() would then wait for an event that has already passed.
    if (!result) loop.exec();
    return *result;
}

TLogTypeMessage LogType(TCalDavLogLevel ALevel)
{
    if (ALevel == TCalDavLogLevel::Error) return ltError;
    return ALevel == TCalDavLogLevel::Warning ? ltWarning : ltInformation;
}

// The running window's answer, printed as this process would its own.
int PrintAnswer(const QByteArray& AAnswer)
{
    // The other session's exit code becomes this process's own, so a script sees the same result
    // whoever did the work.
    const TCalendarJobResult answer = DecodeCalendarAnswer(AAnswer);
    const QString line = QString::fromStdString(answer.Line);
    if (answer.ExitCode != SyncExit::Done) return Fail(answer.ExitCode, line);
    std::printf("%s\n", line.toUtf8().constData());
    return SyncExit::Done;
}

} // namespace

int SyncExitCode(const TSyncReport& AReport)
{
    switch (AReport.Outcome) {
    case TSyncOutcome::Completed: return SyncExit::Done;
    case TSyncOutcome::Refused: return SyncExit::Refused;
    case TSyncOutcome::Busy: return SyncExit::Busy;
    case TSyncOutcome::Failed: break;
    }
    // Failed leaves the switch and lands here.
    return SyncExit::Unavailable;
}

QByteArray EncodeSyncAnswer(int AExitCode, const QString& ALine)
{
    // The answer has the calendar job's format, which is why PrintAnswer can read it with
    // DecodeCalendarAnswer.
    return EncodeCalendarAnswer({AExitCode, ALine.toStdString(), false});
}

bool AsksForSync(const std::vector<std::string>& AParams)
{
    return std::find(AParams.begin(), AParams.end(), kSyncSwitch) != AParams.end();
}

int RunSyncCommand(bool ADataHome)
{
    TMessageBox::SetNobodyToAsk(true); // no display: nothing is asked, every reason goes to stderr
    if (ADataHome) {
        std::string folder;
        if (const int error = EnterDataHome(folder))
            return Fail(SyncExit::TasksFailed, DataHomeFailureText(folder, error));
    }
    // The settings are checked before the session is contacted, so a sync that is not set up ends
    // without taking the lock or disturbing an open window.
    const TSyncSettings settings = ReadSyncSettings(QSettings(kSettingsOrganization, kSettingsApplication));
    if (!settings.Enabled())
        return Fail(SyncExit::NotSetUp, QStringLiteral("синхронизация не настроена: нет адреса списка задач (%1 в "
                                                       "~/.config/ZM/ZM_Tasks.conf; «Настройки синхронизации…» в окне)")
                                            .arg(QString::fromLatin1(kSyncUrlKey)));
    if (const QString problem = SyncUrlProblem(settings.Url); !problem.isEmpty())
        return Fail(SyncExit::NotSetUp, problem);

    // Declared before the program, the session is destroyed after it, so a lock it took is held
    // until the tasks are saved and the program is gone.
    TSingleSession session(TZMProgramTasks::TaskFilePath);
    QByteArray answer;
    switch (session.BeginJob(kSyncJob, answer, kSyncAnswerPatience)) {
    case TSingleSession::TStart::First: break;
    case TSingleSession::TStart::Handed: return PrintAnswer(answer);
    // This is Refused; BeginJob does not return Raised.
    default:
        return Fail(SyncExit::Busy, QStringLiteral("задания открыты в окне программы, которое не ответило (ждали до %1 мин); "
                                                   "синхронизируйте их в нём (Task → Синхронизация, F5)")
                                        .arg(kSyncAnswerPatience.count()));
    }

    TProgramPtr<TZMProgramTasks> program = TProgram::Create<TZMProgramTasks>(TProgramStart::FromProcess());
    program->Init();
    program->LoadTasks();
    // A list that could not be read stops here, before the engine could compare it with the server
    // or SaveTasks could write it over the file.
    if (program->LoadReport().Errno || !program->Identities())
        return Fail(SyncExit::TasksFailed, QStringLiteral("файл заданий не прочитан"));

    QString password;
    if (!settings.User.isEmpty()) {
        TSecretStore secrets;
        const TSecretResult secret = Wait<TSecretResult>([&](auto ADone) {
            secrets.Read(SecretAccount(CollectionUrl(settings.Url), settings.User), ADone);
        });
        // Without a stored secret the password stays empty and the sync still runs; its report
        // then tells how that went.
        if (secret.Status == TSecretStatus::Ok) password = secret.Password;
    }
    TCalDavClientOptions options;
    options.Url = settings.Url;
    options.User = settings.User;
    options.Password = password;
    TCalDavClient client(options);
    TTaskListSyncLocal local(*program->TaskModel(), *program->Identities());
    TSyncEngine engine(client, local);
    TZMProgramTasks* log = program.get();
    // The raw pointer stays valid because the engine is declared after the program and so goes
    // first.
    engine.SetLogger([log](TCalDavLogLevel ALevel, const QString& AText) { log->LogLine(LogType(ALevel), AText.toStdU16String()); });

    const std::uint64_t tasksBefore = program->TaskModel()->Revision();
    const std::uint64_t identitiesBefore = program->Identities()->Revision();
    const TSyncReport report = Wait<TSyncReport>([&](auto ADone) { engine.Run(ADone); });
    // Either counter is enough: with tasks at 7 before and after but identities going from 3 to 4,
    // the file is still written.
    const bool changed = program->TaskModel()->Revision() != tasksBefore || program->Identities()->Revision() != identitiesBefore;
    // The outcome is not asked here, so changes made before a sync failed are kept too. A failed
    // save decides the exit code even when the sync completed, and the report is added to its
    // message.
    if (changed && !program->SaveTasks())
        return Fail(SyncExit::TasksFailed, QStringLiteral("задания не записаны в файл (копия: %1); %2")
                                               .arg(QString::fromStdString(program->EmergencyFolder()),
                                                    DescribeSyncReport(report, client.Collection().host())));
    const QString line = DescribeSyncReport(report, client.Collection().host());
    if (report.Outcome != TSyncOutcome::Completed) return Fail(SyncExitCode(report), line);
    std::printf("%s\n", line.toUtf8().constData());
    return SyncExit::Done;
}
