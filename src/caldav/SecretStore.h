#pragma once
// The sync password in the desktop's secret store (the Secret Service on the
// session bus: GNOME Keyring, KeePassXC, KWallet), through QtKeychain. It is
// never written anywhere else: without a secret store the result says so and
// nothing is kept. Every call is asynchronous; its callback runs on the event
// loop, and not at all once the store has ended.
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

enum class TSecretStatus {
    Ok,
    NotFound,    // no password kept for this account
    Unavailable, // no secret store on this desktop (or no session bus)
    Denied,      // the store refused (locked, the user said no)
    Failed,      // anything else; see Detail
};

struct TSecretResult {
    TSecretStatus Status = TSecretStatus::Failed;
    QString Password; // Read, when Ok
    QString Detail;   // the store's own words when not Ok
};

// The account a password is kept under: the user at the collection's server
// and path, so two accounts never share one.
QString SecretAccount(const QUrl& ACollection, const QString& AUser);

// The words for a result that is not Ok, for the window.
QString DescribeSecretResult(const TSecretResult& AResult);

class TSecretStore : public QObject {
    Q_OBJECT
public:
    using TCallback = std::function<void(const TSecretResult&)>;

    // AService names the program's entries in the store.
    explicit TSecretStore(QString AService = QStringLiteral("ZM_Tasks"), QObject* AParent = nullptr);

    void Read(const QString& AAccount, TCallback ACallback);
    void Write(const QString& AAccount, const QString& APassword, TCallback ACallback);
    // Removing a password that is not there is Ok.
    void Remove(const QString& AAccount, TCallback ACallback);

private:
    QString FService;
};
