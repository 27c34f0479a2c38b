/*
 * Turns each read, write or removal of a password into one QtKeychain job and its outcome into a
 * TSecretResult. The three store methods differ only in the job they build; the shared Run
 * configures it, connects its end to the callback and starts it. SecretAccount supplies the key
 * for those calls, and DescribeSecretResult words a failed result for the user.
 */
#include "caldav/SecretStore.h"

#include <qt6keychain/keychain.h>

namespace {

// Errors without a case of their own become Failed, so the library's text in Detail is then the
// only clue to the cause.
TSecretStatus StatusOf(QKeychain::Error AError)
{
    switch (AError) {
    case QKeychain::NoError: return TSecretStatus::Ok;
    case QKeychain::EntryNotFound: return TSecretStatus::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return TSecretStatus::Unavailable;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied: return TSecretStatus::Denied;
    default: return TSecretStatus::Failed;
    }
}

// Starts AJob (owned by Qt: it ends itself after finishing) and hands its
// outcome to ACallback while AOwner lives.
void Run(QKeychain::Job* AJob, const QString& AAccount, QObject* AOwner, TSecretStore::TCallback ACallback,
         bool AMissingIsOk = false)
{
    // The jobs are created without a parent and no pointer to them is kept, so without this each
    // one would leak.
    AJob->setAutoDelete(true);
    AJob->setInsecureFallback(false); // never a plain file instead
    AJob->setKey(AAccount);
    // AOwner is the connection's context: destroying the store drops the connection, and a late
    // job then calls nothing. The callback is captured by value because Run returns before the job
    // ends.
    QObject::connect(AJob, &QKeychain::Job::finished, AOwner, [ACallback, AMissingIsOk](QKeychain::Job* AFinished) {
        TSecretResult result;
        result.Status = StatusOf(AFinished->error());
        if (AMissingIsOk && result.Status == TSecretStatus::NotFound) result.Status = TSecretStatus::Ok;
        if (result.Status != TSecretStatus::Ok) result.Detail = AFinished->errorString();
        // Write and delete jobs fail this cast, so Password stays empty for them.
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(AFinished); read && result.Status == TSecretStatus::Ok)
            result.Password = read->textData();
        ACallback(result);
    });
    AJob->start();
}

} // namespace

QString SecretAccount(const QUrl& ACollection, const QString& AUser)
{
    const QUrl server = ACollection.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return AUser + u'@' + server.toString();
}

QString DescribeSecretResult(const TSecretResult& AResult)
{
    const QString detail = AResult.Detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(AResult.Detail);
    switch (AResult.Status) {
    case TSecretStatus::Ok: return {};
    case TSecretStatus::NotFound: return QStringLiteral("Пароль для синхронизации не сохранён: введите его в настройках");
    case TSecretStatus::Unavailable:
        return QStringLiteral("Нет хранилища паролей (Secret Service): пароль не сохранён%1").arg(detail);
    case TSecretStatus::Denied: return QStringLiteral("Хранилище паролей отказало в доступе%1").arg(detail);
    case TSecretStatus::Failed: return QStringLiteral("Ошибка хранилища паролей%1").arg(detail);
    }
    return {};
}

TSecretStore::TSecretStore(QString AService, QObject* AParent) : QObject(AParent), FService(std::move(AService)) {}

void TSecretStore::Read(const QString& AAccount, TCallback ACallback)
{
    Run(new QKeychain::ReadPasswordJob(FService), AAccount, this, std::move(ACallback));
}

void TSecretStore::Write(const QString& AAccount, const QString& APassword, TCallback ACallback)
{
    auto* job = new QKeychain::WritePasswordJob(FService);
    // The text must be set before Run, which starts the job.
    job->setTextData(APassword);
    Run(job, AAccount, this, std::move(ACallback));
}

void TSecretStore::Remove(const QString& AAccount, TCallback ACallback)
{
    Run(new QKeychain::DeletePasswordJob(FService), AAccount, this, std::move(ACallback), true);
}
