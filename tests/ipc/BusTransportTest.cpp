// The transport against the build's real servers on a private bus: the
// statuses and texts of failed creations, late-bound calls with by-reference
// write-back, early-bound interfaces through a registered proxy class, a
// server stopped then resumed or killed, and calls from worker threads.
#include "ipc/BusTransport.h"

#include "PrivateBus.h"
#include "TempDir.h"

#include <QDBusArgument>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// Tests the transport from end to end: each fixture test starts a private bus, makes the transport
// the resolver for object creation, creates objects by class or ProgID and calls them late bound
// or through a proxy. Outcomes are checked from three sides: the status and text the caller gets,
// the transport's counters, and the bus itself, asked for process ids and the core's modules. Some
// tests stop or kill the server with signals, so there the order of signal, call and counter
// reading is part of the test.
constexpr GUID kCoreConfig = GUID::Parse("{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}");
constexpr GUID kCoreInfo = GUID::Parse("{D996B673-A148-4647-BBB6-1EEA8CA3A90A}");
constexpr GUID kCoreWork = GUID::Parse("{7BC91E1E-FAF1-4929-B66E-464B00498A31}");
constexpr const char* kLogWork = "OML_LogSystem.Service_Work";
constexpr const char* kLogInfo = "OML_LogSystem.Service_Info";

// An early-bound interface of the test's own over the core's Work interface.
struct ITestModules : IUnknown {
    static constexpr GUID IID = GUID::Parse("{3F0A2C51-7E4B-4D1A-9B3C-2A5D6E7F8091}");
    virtual HRESULT RegisterModule(std::int32_t AId, std::u16string_view AName, std::int32_t* AStatus) = 0;
};

// Turns the typed call into a late-bound one by method name. It holds a reference to the bound
// object for as long as it lives.
class TTestModulesProxy : public TInterfacedObject<ITestModules> {
public:
    explicit TTestModulesProxy(ComPtr<IAutomation> ABound) : FBound(std::move(ABound)) {}
    HRESULT RegisterModule(std::int32_t AId, std::u16string_view AName, std::int32_t* AStatus) override
    {
        // Two arguments go out; the status is not one of them but comes back as the call's result.
        // It is written on success only, so after a failure the caller's variable keeps its value.
        TVariantArg args[] = {{TVariant(AId)}, {TVariant(AName)}};
        TVariant result;
        const HRESULT status = FBound->Invoke(u"RegisterModule", args, &result);
        if (Succeeded(status)) *AStatus = result.AsInteger();
        return status;
    }

private:
    ComPtr<IAutomation> FBound;
};

void RegisterTestProxy()
{
    // Ties the test's IID to the interface name on the server and to a factory for the proxy. This
    // has to happen before the interface is asked for, since one without a proxy class is refused
    // with E_NOINTERFACE.
    RegisterInterfaceProxy(ITestModules::IID, {"ZM.Core.ICore_Work", [](ComPtr<IAutomation> ABound) {
                                                   return ComPtr<IUnknown>(new TTestModulesProxy(std::move(ABound)));
                                               }});
}

// The text and status a raising creation gives, or empty when it succeeds.
struct TFailure {
    HRESULT Status = S_OK;
    std::string Text;
};

// Catches EOleSysError only; any other exception passes through and fails the test. A creation
// that succeeds against expectation shows up as S_OK.
template <class Create>
TFailure FailureOf(Create ACreate)
{
    try {
        ACreate();
    } catch (const EOleSysError& error) {
        return {error.ErrorCode(), error.what()};
    }
    return {};
}

class BusTransportTest : public ::testing::Test {
protected:
    // The order of these members matters: the directory is there before the bus that uses it, and
    // the bus before the transport asks for the session bus. They are taken down in reverse.
    TempDir FDir;
    TPrivateBus FBus{FDir.path()};
    TBusResolverScope FBusScope{TBusTransport::SessionBus()};
    TBusTransport& FTransport = FBusScope.Transport();

    // Waits for AName to lose its owner (a server that was ended).
    void WaitUntilGone(const char* AName)
    {
        // Looks up to 500 times, 10 ms apart, so for about five seconds. A process id of 0 means
        // that the name has no owner.
        for (int i = 0; i < 500 && FBus.PidOf(QLatin1String(AName)) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_EQ(FBus.PidOf(QLatin1String(AName)), 0);
    }

    // The modules the core keeps, as "id name".
    std::vector<std::string> CoreModules()
    {
        const std::string name = ClassIdToBusName(kCoreInfo);
        // The object path is the bus name with a slash in front and its dots turned into slashes:
        // a.b.C becomes /a/b/C.
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(name),
                                                           QString::fromStdString("/" + name).replace('.', '/'),
                                                           QStringLiteral("ZM.Automation"), QStringLiteral("ListModules"));
        // Sent over the bus connection directly, past the transport, so the answer is independent
        // of the code under test and does not touch its counters.
        const QDBusMessage reply = FBus.Connection().call(call, QDBus::Block, 5000);
        std::vector<std::string> modules;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            std::int32_t id = 0, count = 0;
            QString moduleName, client;
            list.beginStructure();
            // All four fields have to be read in this order, although only the id and the name are
            // used.
            list >> id >> moduleName >> client >> count;
            list.endStructure();
            modules.push_back(std::to_string(id) + " " + moduleName.toStdString());
        }
        list.endArray();
        return modules;
    }
};

TEST(BusTransportNoBusTest, ServicesAreSimplyAbsent)
{
    // This test does without the fixture, which would start a bus. With none to reach, a class is
    // reported just like one that is not registered.
    UseNoSessionBus();
    TBusResolverScope transport(TBusTransport::SessionBus());

    const TFailure core = FailureOf([] { CreateComObject(kCoreConfig); });
    EXPECT_EQ(core.Status, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(core.Text, "Class not registered, ClassID: {5DBCA232-DF88-4197-85C8-18ABFDD3E40B}");
    const TFailure log = FailureOf([] { CreateOleObject(kLogWork); });
    EXPECT_EQ(log.Status, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(log.Text, "Class not registered, ProgID: OML_LogSystem.Service_Work");
}

TEST_F(BusTransportTest, CreationFailuresCarryTheSystemTextAndTheClass)
{
    // The text names the class the way the caller did, by ClassID here and by ProgID below.
    const GUID unknownClass = GUID::Parse("{00000000-1111-2222-3333-444444444444}");
    const TFailure byClass = FailureOf([&] { CreateComObject(unknownClass); });
    EXPECT_EQ(byClass.Status, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(byClass.Text, "Class not registered, ClassID: {00000000-1111-2222-3333-444444444444}");
    const TFailure byProgId = FailureOf([] { CreateOleObject("ZM.Nobody.Here"); });
    EXPECT_EQ(byProgId.Status, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(byProgId.Text, "Class not registered, ProgID: ZM.Nobody.Here");
}

TEST_F(BusTransportTest, EarlyBoundInterfaceThroughRegisteredProxy)
{
    RegisterTestProxy();
    ComPtr<ITestModules> work;
    ASSERT_EQ(CoCreateInstance(kCoreWork, ITestModules::IID, reinterpret_cast<void**>(work.put())), S_OK);
    // Starts at -1, so the check for 0 or more also shows that the proxy wrote the result.
    std::int32_t status = -1;
    ASSERT_EQ(work->RegisterModule(5, u"ZM_Tasks", &status), S_OK);
    EXPECT_GE(status, 0);
    // Asked of the server itself, which proves that the call and both arguments arrived.
    EXPECT_EQ(CoreModules(), std::vector<std::string>{"5 ZM_Tasks"});

    // Info and Config do not offer the Work interface; an interface without a
    // registered proxy class is refused too.
    ComPtr<IUnknown> refused;
    for (const GUID& service : {kCoreInfo, kCoreConfig})
        EXPECT_EQ(CoCreateInstance(service, ITestModules::IID, reinterpret_cast<void**>(refused.put())), E_NOINTERFACE);
    // Here the class is one that exists; only the proxy for the interface is lacking.
    const GUID unproxied = GUID::Parse("{99999999-8888-7777-6666-555555555555}");
    EXPECT_EQ(CoCreateInstance(kCoreWork, unproxied, reinterpret_cast<void**>(refused.put())), E_NOINTERFACE);
}

TEST_F(BusTransportTest, LateBoundCallsWriteBackByReferenceArguments)
{
    const TOleObject work = CreateOleObject(kLogWork);
    std::int32_t id = 0;
    // The id goes in as 0 and is written back through ByRef with the one the server assigned.
    work.Call(u"RegisterClient", {ByRef(id), u"Тест"});
    EXPECT_GT(id, 0);
    // The same client registered with another service keeps its identifier.
    const TOleObject info = CreateOleObject(kLogInfo);
    // Starts at 0 again, so the equal id can only have come from the server, which knows the
    // client by its name.
    std::int32_t again = 0;
    info.Call(u"RegisterClient", {ByRef(again), u"Тест"});
    EXPECT_EQ(again, id);

    // The core's services answer late-bound calls too, with their result.
    ComPtr<IAutomation> core;
    // Asks for IAutomation itself, so no proxy class has to be registered for it.
    ASSERT_EQ(CoCreateInstance(kCoreConfig, IAutomation::IID, reinterpret_cast<void**>(core.put())), S_OK);
    EXPECT_EQ(TOleObject(core, "core").Call(u"RegisterModule", {9, u"Late"}), TVariant(0));
}

TEST_F(BusTransportTest, CallsTheServerCannotTakeFailWithTheirStatus)
{
    const TOleObject work = CreateOleObject(kLogWork);
    struct TCase {
        const char16_t* Method;
        std::vector<TVariant> Args;
        HRESULT Status;
    };
    // ToLog takes two integers and a text, as the successful call at the end shows. A text for the
    // first integer, a missing argument and an empty variant are all type mismatches, while a text
    // of 70000 characters is an invalid argument. A name that could not be a D-Bus member name
    // gives the same status as an unknown method.
    const std::vector<TCase> cases = {
        {u"NoSuchMethod", {}, DISP_E_UNKNOWNNAME},
        {u"Bad name!", {}, DISP_E_UNKNOWNNAME},
        {u"ToLog", {u"1", 3, u"text"}, DISP_E_TYPEMISMATCH},
        {u"ToLog", {1, 3}, DISP_E_TYPEMISMATCH},
        {u"ToLog", {1, 3, TVariant()}, DISP_E_TYPEMISMATCH},
        {u"ToLog", {1, 3, std::u16string(70000, u'x')}, E_INVALIDARG},
        {u"RegisterClient", {0, u""}, DISP_E_TYPEMISMATCH},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<TVariantArg> args;
        for (const TVariant& value : cases[i].Args) args.push_back({value});
        // Invoke hands back the status, where Call would raise it as an exception.
        EXPECT_EQ(work.get()->Invoke(cases[i].Method, args, nullptr), cases[i].Status) << "case " << i;
    }
    // The same object must still work after all the refused calls.
    EXPECT_NO_THROW(work.Call(u"ToLog", {1, 3, u"still there"}));
}

// A stopped server costs one timeout; after it a call is sent only when a
// short probe finds the server answering: before each call outside an
// action, once per action inside one (for every name the server owns), so a
// server that resumes is used again.
TEST_F(BusTransportTest, StoppedServerCostsOneTimeoutAndIsUsedAgainOnceItResumes)
{
    const TOleObject work = CreateOleObject(kLogWork);
    const TOleObject info = CreateOleObject(kLogInfo);
    // Both names are called once, so the server is surely running before it is stopped.
    work.Call(u"Ping");
    info.Call(u"Ping");
    const pid_t server = FBus.PidOf(QLatin1String(kLogWork));
    ASSERT_GT(server, 0);
    // The check on the second name further down makes sense only if one process owns both.
    ASSERT_EQ(FBus.PidOf(QLatin1String(kLogInfo)), server);
    const auto toLog = [&] { work.Call(u"ToLog", {3, 3, u"lost"}); };
    // A stopped process keeps its connection and its names, so the bus still delivers calls to it,
    // and they stay unanswered.
    kill(server, SIGSTOP);

    // Nothing is known yet, so this call is sent straight and runs into the timeout.
    EXPECT_EQ(FailureOf(toLog).Status, RPC_E_TIMEOUT);
    constexpr int kLaterCalls = 3;
    for (int i = 0; i < kLaterCalls; ++i) {
        const TFailure failure = FailureOf(toLog);
        EXPECT_EQ(failure.Status, RPC_S_SERVER_UNAVAILABLE);
        EXPECT_EQ(failure.Text, "The RPC server is unavailable (method ToLog), ProgID: OML_LogSystem.Service_Work");
    }
    // Four calls so far: the first timed out, and each of the three later ones cost a probe and
    // was refused.
    TBusCallStatistics seen = FTransport.Statistics();
    EXPECT_EQ(seen.TimedOut, 1u);
    EXPECT_EQ(seen.Refused, static_cast<std::uint64_t>(kLaterCalls));
    EXPECT_EQ(seen.Probes, static_cast<std::uint64_t>(kLaterCalls));

    {
        // Four calls again, three to one name and one to the other, but they share a single probe.
        const TServerActionScope action;
        for (int i = 0; i < kLaterCalls; ++i) EXPECT_EQ(FailureOf(toLog).Status, RPC_S_SERVER_UNAVAILABLE);
        EXPECT_EQ(FailureOf([&] { info.Call(u"Ping"); }).Status, RPC_S_SERVER_UNAVAILABLE)
            << "another name of the same server";
    }
    EXPECT_EQ(FTransport.Statistics().Probes - seen.Probes, 1u) << "one probe for the whole action";
    EXPECT_EQ(FTransport.Statistics().TimedOut, 1u);

    kill(server, SIGCONT);
    {
        // A new action, since the failed probe of the last one would have held until its end.
        const TServerActionScope action;
        EXPECT_NO_THROW(info.Call(u"Ping"));
        EXPECT_NO_THROW(work.Call(u"ToLog", {3, 3, u"after resume, in an action"}));
    }
    EXPECT_NO_THROW(work.Call(u"ToLog", {3, 3, u"after resume"}));
    // The same process as before, so the server was used again and not started anew.
    EXPECT_EQ(FBus.PidOf(QLatin1String(kLogWork)), server);
    EXPECT_EQ(FTransport.Statistics().TimedOut, 1u);
}

// A server that was killed loses its names: the next call starts a new one.
TEST_F(BusTransportTest, KilledServerIsStartedAnew)
{
    const TOleObject work = CreateOleObject(kLogWork);
    work.Call(u"Ping");
    const pid_t server = FBus.PidOf(QLatin1String(kLogWork));
    ASSERT_GT(server, 0);
    kill(server, SIGKILL);
    // Without the wait the next call could still be addressed to the old owner of the name.
    WaitUntilGone(kLogWork);
    EXPECT_NO_THROW(work.Call(u"ToLog", {3, 3, u"after restart"}));
    EXPECT_NE(FBus.PidOf(QLatin1String(kLogWork)), server);
    // The loss of the name is noticed as such and does not cost a timeout.
    EXPECT_EQ(FTransport.Statistics().TimedOut, 0u);
}

TEST_F(BusTransportTest, CallsFromWorkerThreads)
{
    const TOleObject work = CreateOleObject(kLogWork);
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            // Makes 4 x 100 = 400 calls through one shared object. The thread number is captured
            // by value because the loop variable changes; the rest may go by reference, as the
            // threads are joined before those objects end.
            for (int i = 0; i < 100; ++i) try {
                    work.Call(u"ToLog", {3, 3, u"thread " + std::u16string(1, char16_t(u'0' + t))});
                } catch (...) {
                    // An exception that left the thread function would end the whole program, so
                    // it is counted here and judged after the join.
                    ++failures;
                }
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
