// The two server programs on a private bus: calls they cannot take get a
// D-Bus error and leave them answering, a flood cannot grow what they keep,
// the core lists its modules and forgets those of a client that left, the
// shipped interface description, and a clean end on SIGTERM.
#include "CoreServices.h"
#include "LogServices.h"
#include "ipc/BusWire.h"

#include "PrivateBus.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <vector>

#if !defined(ZM_CORE_EXE) || !defined(ZM_LOGSYSTEM_EXE)
#error "ZM_CORE_EXE and ZM_LOGSYSTEM_EXE must name the server programs"
#endif

namespace {

const std::string kCoreWork = CoreBusName(TCoreService::Work);
const std::string kCoreInfo = CoreBusName(TCoreService::Info);
const std::string kLogWork = LogServiceBusName(TLogService::Work);

// gtest builds a new fixture object for each test, so each one gets its own folder and its own
// bus, and registrations made in one test cannot show up in another. Only the application object
// from SetUpTestSuite is shared.
class ServersOnBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, and it
        // is never deleted here, so all three must outlive this function.
        static int argc = 1;
        static char name[] = "ServersOnBusTest";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object in a process, so one that already exists is used as it
        // is.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        RegisterModuleBusTypes();
    }

    // Blocks until the reply comes or 10 seconds have passed. A failure does not throw: it comes
    // back as an error message with errorName() set, so callers check the type or the error name
    // before they trust the arguments.
    QDBusMessage Call(const QDBusConnection& ABus, const std::string& AName, const QString& AInterface,
                      const QString& AMember, const QList<QVariant>& AArgs = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(AName), BusObjectPath(AName),
                                                           AInterface, AMember);
        call.setArguments(AArgs);
        return ABus.call(call, QDBus::Block, 10000);
    }
    QDBusMessage Call(const std::string& AName, const QString& AMember, const QList<QVariant>& AArgs = {})
    {
        return Call(FBus.Connection(), AName, QStringLiteral("ZM.Automation"), AMember, AArgs);
    }

    // Runs a server program with AArgs on the private bus; its stdout.
    QString RunProgram(const char* AProgram, const QStringList& AArgs, int* AExitCode = nullptr)
    {
        QProcess process;
        process.start(QString::fromUtf8(AProgram), AArgs);
        // Gives up after 30 seconds; a program still running then is killed when process is
        // destroyed on return.
        process.waitForFinished(30000);
        if (AExitCode) *AExitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Declared before FBus, which takes its path; members are destroyed in reverse order, so the
    // bus goes before its folder object does.
    TempDir FDir;
    TPrivateBus FBus{FDir.path()};
};

TEST_F(ServersOnBusTest, CallsTheServersCannotTakeLeaveThemAnswering)
{
    struct TCase {
        std::string Name;
        QString Interface;
        QString Member;
        QList<QVariant> Args;
        const char* Error;
    };
    const QString automation = QStringLiteral("ZM.Automation");
    const QString huge(70000, u'x');
    // Each row breaks one thing: the type, number or size of the arguments, the content of a name,
    // the member, or the interface for that bus name. The qlonglong row shows that a 64-bit
    // integer is not narrowed to the 32-bit one ToLog takes.
    const std::vector<TCase> cases = {
        {kLogWork, automation, "ToLog", {QStringLiteral("1"), 3, QStringLiteral("t")}, "InvalidArgs"},
        {kLogWork, automation, "ToLog", {1, 3}, "InvalidArgs"},
        {kLogWork, automation, "ToLog", {1, 3, QStringLiteral("t"), 4}, "InvalidArgs"},
        {kLogWork, automation, "ToLog", {qlonglong(1), 3, QStringLiteral("t")}, "InvalidArgs"},
        {kLogWork, automation, "ToLog", {1, 3, huge}, "LimitsExceeded"},
        {kLogWork, automation, "RegisterClient", {0, QString(300, u'n')}, "LimitsExceeded"},
        {kLogWork, automation, "RegisterClient", {0, QString()}, "InvalidArgs"},
        {kLogWork, automation, "RegisterClient", {0, QStringLiteral("a\nb")}, "InvalidArgs"},
        {kLogWork, automation, "Nothing", {}, "UnknownMethod"},
        {kLogWork, QStringLiteral("ZM.Core.ICore_Work"), "RegisterModule", {0, QStringLiteral("m")}, "UnknownInterface"},
        {kCoreWork, QStringLiteral("ZM.Core.ICore_Work"), "RegisterModule", {QStringLiteral("0"), QStringLiteral("m")},
         "InvalidArgs"},
        {kCoreWork, QStringLiteral("ZM.Core.ICore_Work"), "RegisterModule", {0, huge}, "LimitsExceeded"},
        {kCoreInfo, QStringLiteral("ZM.Core.ICore_Work"), "RegisterModule", {0, QStringLiteral("m")}, "UnknownInterface"},
        {kCoreWork, automation, "ListModules", {1}, "InvalidArgs"},
    };
    // The comma operator throws away the Ping's reply, but the answer proves that the name has an
    // owner before its process id is read.
    const pid_t logServer = (Call(kLogWork, "Ping"), FBus.PidOf(QString::fromStdString(kLogWork)));
    const pid_t coreServer = (Call(kCoreWork, "Ping"), FBus.PidOf(QString::fromStdString(kCoreWork)));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const QDBusMessage reply = Call(FBus.Connection(), c.Name, c.Interface, c.Member, c.Args);
        // An accepted call has an empty error name and so fails here too. The case number counts
        // from 0: case 4 is the first one with the huge text.
        EXPECT_EQ(reply.errorName().toStdString(), std::string("org.freedesktop.DBus.Error.") + c.Error) << "case " << i;
    }
    EXPECT_EQ(Call(kLogWork, "Ping").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(kCoreWork, "Ping").type(), QDBusMessage::ReplyMessage);
    // A newly started process could answer the Ping as well; the unchanged process id shows that
    // the server which took the bad calls is still the one running.
    EXPECT_EQ(FBus.PidOf(QString::fromStdString(kLogWork)), logServer);
    EXPECT_EQ(FBus.PidOf(QString::fromStdString(kCoreWork)), coreServer);
}

TEST_F(ServersOnBusTest, CoreListsItsModulesAndForgetsAClientThatLeft)
{
    const QString leaving = QStringLiteral("zm-test-leaving");
    {
        // A second connection has its own unique name on the bus, so the core sees it as another
        // client. The block releases this handle before disconnectFromBus, since the connection
        // closes only when its last reference is gone.
        QDBusConnection other = QDBusConnection::connectToBus(QString::fromStdString(FBus.Address()), leaving);
        EXPECT_EQ(Call(other, kCoreWork, "ZM.Core.ICore_Work", "RegisterModule", {4, QStringLiteral("Leaving")})
                      .arguments()
                      .value(0),
                  QVariant(0));
    }
    QDBusConnection::disconnectFromBus(leaving);
    EXPECT_EQ(Call(kCoreInfo, "RegisterModule", {7, QString::fromUtf8("Задачи")}).arguments().value(0), QVariant(0));
    EXPECT_EQ(Call(kCoreInfo, "RegisterModule", {7, QString::fromUtf8("Задачи")}).arguments().value(0), QVariant(0));

    const QString own = FBus.Connection().baseService();
    QString listed;
    // The core learns of the departure asynchronously, so the list is read up to 100 times until
    // it starts with module 7 and not with the 4 of the client that left. The full comparison
    // below then rejects any leftover line.
    for (int i = 0; i < 100 && !(listed = RunProgram(ZM_CORE_EXE, {"--list"})).startsWith(u'7'); ++i)
        QThread::msleep(20);
    EXPECT_EQ(listed, QString::fromUtf8("7\tЗадачи\t(client %1, registered 2 times)\n").arg(own));
}

TEST_F(ServersOnBusTest, FloodOfRegistrationsIsBounded)
{
    int refused = 0;
    // The bound is inclusive, which makes one call more than the limit. With a limit of 3, ids 0
    // to 3 would be sent and one refused; the refusal is a negative value in a normal reply, not a
    // D-Bus error.
    for (int i = 0; i <= TModuleRegistry::kMaxModules; ++i) {
        const QDBusMessage reply = Call(kCoreWork, "RegisterModule", {i, QStringLiteral("m")});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        refused += reply.arguments().value(0).toInt() < 0 ? 1 : 0;
    }
    EXPECT_EQ(refused, 1);
    const QDBusMessage list = Call(kCoreWork, "ListModules");
    EXPECT_EQ(qdbus_cast<QList<TRegisteredModule>>(list.arguments().value(0)).size(), TModuleRegistry::kMaxModules);
}

TEST_F(ServersOnBusTest, ShippedCoreDescriptionNamesTheTypeLibrary)
{
    const QString config = QStringLiteral(ZM_DBUS_SESSION_CONFIG);
    QFile file(config.left(config.lastIndexOf(u'/')) + QStringLiteral("/interfaces/ZM.Core.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    QStringList interfaces;
    QMap<QString, QStringList> annotations;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() == QLatin1String("interface")) interfaces.push_back(reader.attributes().value("name").toString());
        // An annotation is filed under the interface opened last, including one nested inside a
        // method.
        if (reader.name() == QLatin1String("annotation"))
            annotations[interfaces.value(interfaces.size() - 1)].push_back(
                reader.attributes().value("name").toString() + '=' + reader.attributes().value("value").toString());
    }
    // atEnd() is also true after a parse error, so only this check tells a complete file from a
    // broken one.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(interfaces, (QStringList{"ZM.Core.IService_Common", "ZM.Core.ICore_Info", "ZM.Core.ICore_Config",
                                       "ZM.Core.ICore_Work"}));
    for (const QString& interface : interfaces) {
        EXPECT_TRUE(annotations[interface].contains("ZM.TypeLib.Id={D0B9FDBE-3D5A-46E2-ADD2-1541630890DE}"));
        EXPECT_TRUE(annotations[interface].contains("ZM.TypeLib.Version=0.1"));
    }
}

TEST_F(ServersOnBusTest, ServersEndCleanlyOnSigtermAndASecondOneLeavesTheNamesAlone)
{
    for (const char* program : {ZM_CORE_EXE, ZM_LOGSYSTEM_EXE}) {
        QProcess server;
        server.start(QString::fromUtf8(program), {});
        ASSERT_TRUE(server.waitForStarted());
        const QString name = QString::fromStdString(program == std::string(ZM_CORE_EXE) ? kCoreWork : kLogWork);
        // waitForStarted tells only that the process runs, not that it owns its name yet, so
        // ownership is polled for about 5 seconds.
        for (int i = 0; i < 500 && FBus.PidOf(name) != server.processId(); ++i) QThread::msleep(10);
        ASSERT_EQ(FBus.PidOf(name), server.processId()) << program;

        int secondExit = 0;
        RunProgram(program, {}, &secondExit);
        EXPECT_EQ(secondExit, 1) << program;

        server.terminate();
        ASSERT_TRUE(server.waitForFinished(10000)) << program;
        // A process killed by the signal itself would report CrashExit; a normal exit with code 0
        // means the server handled SIGTERM and ended on its own.
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << program;
        EXPECT_EQ(server.exitCode(), 0) << program;
    }
}

} // namespace
