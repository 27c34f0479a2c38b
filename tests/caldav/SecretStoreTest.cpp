// The sync password in a real Secret Service (GNOME Keyring on a private bus
// with a test keyring), and what happens where there is none.
#include "caldav/SecretStore.h"

#include "EventLoopWait.h"
#include "NoSessionBus.h"
#include "PrivateKeyring.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("Пароль ✓ 42");

TSecretResult Read(TSecretStore& AStore, const QString& AAccount)
{
    return Await<TSecretResult>([&](auto ADone) { AStore.Read(AAccount, ADone); });
}
TSecretResult Write(TSecretStore& AStore, const QString& AAccount, const QString& APassword)
{
    return Await<TSecretResult>([&](auto ADone) { AStore.Write(AAccount, APassword, ADone); });
}
TSecretResult Remove(TSecretStore& AStore, const QString& AAccount)
{
    return Await<TSecretResult>([&](auto ADone) { AStore.Remove(AAccount, ADone); });
}

// Without a secret store the password is kept nowhere, and the words say so.
TEST(SecretStoreWithoutServiceTest, SaysThereIsNoStore)
{
    EnsureCoreApplication();
    UseNoSessionBus();
    TempDir dir;
    TSecretStore store;
    const TSecretResult written = Write(store, QStringLiteral("u@https://dav.example/"), kPassword);
    EXPECT_NE(written.Status, TSecretStatus::Ok);
    EXPECT_FALSE(DescribeSecretResult(written).isEmpty());
    EXPECT_NE(Read(store, QStringLiteral("u@https://dav.example/")).Status, TSecretStatus::Ok);
}

TEST(SecretStoreWithoutServiceTest, AccountNamesUserServerAndPathOnly)
{
    EXPECT_EQ(SecretAccount(QUrl(QStringLiteral("https://x:secret@dav.example:8443/u/tasks/?q#f")), QStringLiteral("u")),
              QStringLiteral("u@https://dav.example:8443/u/tasks/"));
}

// One keyring per test program: the Secret Service's client keeps its bus
// connection for the life of the process.
class TSecretStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!KeyringDaemonInstalled()) GTEST_SKIP() << "gnome-keyring-daemon is not installed (scripts/setup.sh)";
        EnsureCoreApplication();
        FBus = std::make_unique<TPrivateBus>(FDir.path(), std::vector<TActivation>{});
        FKeyring = std::make_unique<TPrivateKeyring>(*FBus, FDir.path());
    }
    void TearDown() override
    {
        FKeyring.reset();
        FBus.reset();
        UseNoSessionBus();
    }

    TempDir FDir;
    std::unique_ptr<TPrivateBus> FBus;
    std::unique_ptr<TPrivateKeyring> FKeyring;
};

TEST_F(TSecretStoreTest, KeepsReadsAndRemovesThePasswordOfEachAccount)
{
    TSecretStore store;
    const QString account = SecretAccount(QUrl(QStringLiteral("https://dav.example/u/tasks/")), QStringLiteral("u"));
    EXPECT_EQ(Read(store, account).Status, TSecretStatus::NotFound);

    ASSERT_EQ(Write(store, account, kPassword).Status, TSecretStatus::Ok);
    const TSecretResult read = Read(store, account);
    ASSERT_EQ(read.Status, TSecretStatus::Ok) << read.Detail.toStdString();
    EXPECT_EQ(read.Password, kPassword);
    // The keyring keeps it encrypted: no file of the test holds it as text.
    EXPECT_FALSE(AnyFileHolds(FDir.path(), kPassword.toStdString()));

    EXPECT_EQ(Remove(store, account).Status, TSecretStatus::Ok);
    EXPECT_EQ(Read(store, account).Status, TSecretStatus::NotFound);
    EXPECT_EQ(Remove(store, account).Status, TSecretStatus::Ok) << "removing nothing is no error";

    // Another server or another user is another account.
    const QString other = SecretAccount(QUrl(QStringLiteral("https://b.example/u/tasks/")), QStringLiteral("u"));
    const QString otherUser = SecretAccount(QUrl(QStringLiteral("https://dav.example/u/tasks/")), QStringLiteral("v"));
    ASSERT_EQ(Write(store, account, QStringLiteral("one")).Status, TSecretStatus::Ok);
    ASSERT_EQ(Write(store, other, QStringLiteral("two")).Status, TSecretStatus::Ok);
    EXPECT_EQ(Read(store, account).Password, QStringLiteral("one"));
    EXPECT_EQ(Read(store, other).Password, QStringLiteral("two"));
    EXPECT_EQ(Read(store, otherUser).Status, TSecretStatus::NotFound);
}

} // namespace
