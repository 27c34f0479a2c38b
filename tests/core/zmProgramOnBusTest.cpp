// The core-connected program level against the real core on a private bus,
// started by D-Bus activation: the messages of Init with no core installed,
// a working core and a core without Work, word for word and in order, and
// what the core lists; Connect and Disconnect over a run, as the core sees
// them; a core stopped then resumed, killed, or stopped before the start, and
// a bus daemon that does not answer, with the freezes they cost; the core's
// description found beside the build's program file.
#include "core/zmProgram.h"
#include "ipc/BusTransport.h"

#include "CoreTestSupport.h"
#include "FreezeMeter.h"
#include "PrivateBus.h"
#include "ProgramRun.h" // WaitUntil
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kCoreServiceOf = {
    {ClassIdToBusName(CLASS_CoCore_Config), "Config"},
    {ClassIdToBusName(CLASS_CoCore_Info), "Info"},
    {ClassIdToBusName(CLASS_CoCore_Work), "Work"},
};

// The build's activation files with the core's only for ACoreServices; a core
// started for one of them serves those alone.
std::vector<TActivation> InstalledServices(const std::vector<std::string>& ACoreServices)
{
    std::string list;
    for (const std::string& service : ACoreServices) list += (list.empty() ? "" : ",") + service;
    std::vector<TActivation> installed;
    for (TActivation activation : BuildActivations()) {
        const auto core = kCoreServiceOf.find(activation.BusName);
        if (core != kCoreServiceOf.end()) {
            if (std::find(ACoreServices.begin(), ACoreServices.end(), core->second) == ACoreServices.end()) continue;
            if (ACoreServices.size() < kCoreServiceOf.size()) activation.Exec += " --services " + list;
        }
        installed.push_back(activation);
    }
    return installed;
}

// The core's program, as its activation files start it.
std::string CoreProgram()
{
    for (const TActivation& activation : BuildActivations())
        if (kCoreServiceOf.contains(activation.BusName)) return activation.Exec;
    return {};
}

// What `zm-core --list` prints for the running core, the client's bus name as "*".
std::string ListedModules()
{
    std::string output;
    if (FILE* list = popen((CoreProgram() + " --list 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, list)) > 0;) output.append(buffer, got);
        pclose(list);
    }
    return std::regex_replace(output, std::regex(R"(\(client [^,]*,)"), "(client *,");
}

// The program file lies beside the test, in the build's bin folder.
fs::path BuildProgramFile()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "ZM_Tasks";
}

class ZMProgramOnBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        GMessages.clear();
    }

    // A private bus that can start the core's services ACoreServices, as the
    // program's session bus.
    void StartBus(const std::vector<std::string>& ACoreServices)
    {
        FBus = std::make_unique<TPrivateBus>(FDir.path(), InstalledServices(ACoreServices));
        FBusScope = std::make_unique<TBusResolverScope>(TBusTransport::SessionBus());
    }

    TProgramPtr<TRecordingProgram> NewProgram()
    {
        return TProgram::Create<TRecordingProgram>(TProgramStart{{}, BuildProgramFile().string()});
    }

    void TearDown() override
    {
        FBusScope.reset();
        FBus.reset();
    }

    TempDir FDir;
    std::unique_ptr<TPrivateBus> FBus;
    std::unique_ptr<TBusResolverScope> FBusScope;
};

struct TBusInitCase {
    const char* Name;
    std::vector<std::string> CoreServices; // those whose activation files are installed
    std::vector<TMessage> Reported;
    std::string Listed;
};

void PrintTo(const TBusInitCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class BusInitTest : public ZMProgramOnBusTest, public ::testing::WithParamInterface<TBusInitCase> {};

TEST_P(BusInitTest, ConnectionMessagesOfInitInOrder)
{
    const TBusInitCase& c = GetParam();
    StartBus(c.CoreServices);
    const auto program = NewProgram();
    program->Init();

    EXPECT_EQ(GMessages, c.Reported);
    EXPECT_EQ(ListedModules(), c.Listed);
    // Whatever was obtained stays held.
    const TZMCoreClient* client = program->Client();
    ASSERT_TRUE(client);
    const auto installed = [&c](const char* AService) {
        return std::find(c.CoreServices.begin(), c.CoreServices.end(), AService) != c.CoreServices.end();
    };
    EXPECT_EQ(bool(client->Config()), installed("Config"));
    EXPECT_EQ(bool(client->Info()), installed("Info"));
    EXPECT_EQ(bool(client->Work()), installed("Work"));
}

INSTANTIATE_TEST_SUITE_P(
    Cores, BusInitTest,
    ::testing::Values(TBusInitCase{"NoCoreInstalled", {}, kNoCoreInit, ""},
                      TBusInitCase{"WorkingCore",
                                   {"Config", "Info", "Work"},
                                   kConnectedInit,
                                   "0\tZM_Tasks\t(client *, registered 1 time)\n"},
                      TBusInitCase{"OnlyWorkMissing",
                                   {"Config", "Info"},
                                   kNoWorkInit,
                                   "No module is registered with the core.\n"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ZMProgramOnBusTest, ConnectAndDisconnectOverARun)
{
    StartBus({"Config", "Info", "Work"});
    const auto program = NewProgram();
    program->Init();

    GMessages.clear();
    EXPECT_TRUE(program->Connect());
    EXPECT_EQ(GMessages, std::vector<TMessage>{kInitialised});
    EXPECT_EQ(ListedModules(), "0\tZM_Tasks\t(client *, registered 2 times)\n");

    GMessages.clear();
    program->Disconnect();
    EXPECT_EQ(GMessages, std::vector<TMessage>{kDetached});
    EXPECT_FALSE(program->Client());
    program->Disconnect();
    EXPECT_EQ(GMessages, std::vector<TMessage>{kDetached});

    GMessages.clear();
    EXPECT_TRUE(program->Connect());
    EXPECT_EQ(GMessages, (std::vector<TMessage>{kConfigAttached, kInfoAttached, kWorkAttached, kInitialised}));
    EXPECT_EQ(ListedModules(), "0\tZM_Tasks\t(client *, registered 3 times)\n");
}

// The longest freeze a user action may cause: one call timeout (2 s), with
// room for a loaded machine.
constexpr std::chrono::milliseconds kFreezeBound{2500};

// A user's Connect, what it reported and how long the thread froze.
struct TConnectRun {
    bool Connected = false;
    std::vector<TMessage> Reported;
    TFreeze Freeze;
};

TConnectRun ConnectMeasured(TRecordingProgram& AProgram, const char* ACase)
{
    GMessages.clear();
    TConnectRun run;
    run.Freeze = MeasureFreeze([&] { run.Connected = AProgram.Connect(); });
    run.Reported = GMessages;
    std::printf("[freeze] %s: %lld ms\n", ACase, static_cast<long long>(run.Freeze.Longest.count()));
    return run;
}

// Each service's error text for AFirst (Config) and AOthers (Info, Work), the
// same again for the second try, then the failure of the connection.
std::vector<TMessage> NothingAttached(const char16_t* AFirst, const char16_t* AOthers)
{
    const TMessage again[] = {AttachFailed(u"Config", AOthers, kConfigClassId),
                              AttachFailed(u"Info", AOthers, kInfoClassId),
                              AttachFailed(u"Work", AOthers, kWorkClassId)};
    return {AttachFailed(u"Config", AFirst, kConfigClassId), again[1], again[2], again[0], again[1], again[2],
            kNotInitialised};
}

constexpr const char16_t* kUnavailable = u"The RPC server is unavailable";
constexpr const char16_t* kTimedOut = u"This operation returned because the timeout period expired";

// A core that stops answering holds no Connect longer than one timeout and
// is used again as soon as it answers.
TEST_F(ZMProgramOnBusTest, CoreThatStopsIsUsedAgainOnceItResumes)
{
    StartBus({"Config", "Info", "Work"});
    const auto program = NewProgram();
    program->Init();
    const pid_t core = FBus->PidOf(QString::fromStdString(ClassIdToBusName(CLASS_CoCore_Work)));
    ASSERT_GT(core, 0);
    ASSERT_EQ(kill(core, SIGSTOP), 0);

    for (const char* attempt : {"Connect, core stopped", "Connect again, core stopped"}) {
        const TConnectRun run = ConnectMeasured(*program, attempt);
        EXPECT_FALSE(run.Connected);
        EXPECT_EQ(run.Reported, std::vector<TMessage>{kNotInitialised}) << attempt;
        EXPECT_LE(run.Freeze.Longest, kFreezeBound) << attempt;
    }

    ASSERT_EQ(kill(core, SIGCONT), 0);
    const TConnectRun resumed = ConnectMeasured(*program, "Connect, core resumed");
    EXPECT_TRUE(resumed.Connected);
    EXPECT_EQ(resumed.Reported, std::vector<TMessage>{kInitialised});
    EXPECT_EQ(ListedModules(), "0\tZM_Tasks\t(client *, registered 2 times)\n");
}

// A core that was killed is started anew by the bus and takes the module again.
TEST_F(ZMProgramOnBusTest, KilledCoreIsStartedAnew)
{
    StartBus({"Config", "Info", "Work"});
    const auto program = NewProgram();
    program->Init();
    const QString work = QString::fromStdString(ClassIdToBusName(CLASS_CoCore_Work));
    const pid_t core = FBus->PidOf(work);
    ASSERT_GT(core, 0);
    ASSERT_EQ(kill(core, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return FBus->PidOf(work) != core; }));

    GMessages.clear();
    EXPECT_TRUE(program->Connect());
    EXPECT_EQ(GMessages, std::vector<TMessage>{kInitialised});
    EXPECT_EQ(FBusScope->Transport().Statistics().TimedOut, 0u);
    EXPECT_EQ(ListedModules(), "0\tZM_Tasks\t(client *, registered 1 time)\n") << "by the new core";
}

// A program started while the core is stopped: one process owns the three
// names, so one short probe tells for all of them, and the start is not held
// longer than one timeout.
TEST_F(ZMProgramOnBusTest, ProgramStartedWhileTheCoreIsStopped)
{
    StartBus({"Config", "Info", "Work"});
    TFreeze normal;
    {
        const auto first = NewProgram();
        normal = MeasureFreeze([&] { first->Init(); });
    }
    std::printf("[freeze] start, core running: %lld ms\n", static_cast<long long>(normal.Longest.count()));
    const pid_t core = FBus->PidOf(QString::fromStdString(ClassIdToBusName(CLASS_CoCore_Work)));
    ASSERT_GT(core, 0);
    ASSERT_EQ(kill(core, SIGSTOP), 0);

    GMessages.clear();
    const auto program = NewProgram();
    const TFreeze start = MeasureFreeze([&] { program->Init(); });
    std::printf("[freeze] start, core stopped: %lld ms\n", static_cast<long long>(start.Longest.count()));
    EXPECT_LE(start.Longest, kFreezeBound);
    std::vector<TMessage> expected = NothingAttached(kUnavailable, kUnavailable);
    expected.insert(expected.begin(), kInitConnection);
    expected.push_back(kProgramInitialised);
    EXPECT_EQ(GMessages, expected);

    ASSERT_EQ(kill(core, SIGCONT), 0);
    const TConnectRun resumed = ConnectMeasured(*program, "Connect, core resumed after a stopped start");
    EXPECT_TRUE(resumed.Connected);
    EXPECT_EQ(resumed.Reported, (std::vector<TMessage>{kConfigAttached, kInfoAttached, kWorkAttached, kInitialised}));
}

// A bus daemon that does not answer costs each Connect one timeout, the
// rest of it fails at once and says why; Disconnect does not wait at all;
// once the bus answers again, so does the core.
TEST_F(ZMProgramOnBusTest, HungBusCostsOneTimeoutPerConnect)
{
    StartBus({"Config", "Info", "Work"});
    const auto program = NewProgram();
    program->Init();
    ASSERT_EQ(kill(FBus->DaemonPid(), SIGSTOP), 0);

    const TConnectRun held = ConnectMeasured(*program, "Connect, bus stopped");
    EXPECT_FALSE(held.Connected);
    EXPECT_EQ(held.Reported, std::vector<TMessage>{kNotInitialised});
    EXPECT_LE(held.Freeze.Longest, kFreezeBound);

    GMessages.clear();
    const TFreeze disconnect = MeasureFreeze([&] { program->Disconnect(); });
    std::printf("[freeze] Disconnect, bus stopped: %lld ms\n", static_cast<long long>(disconnect.Longest.count()));
    EXPECT_EQ(GMessages, std::vector<TMessage>{kDetached});
    EXPECT_LE(disconnect.Longest, kFreezeBound);

    const TConnectRun fresh = ConnectMeasured(*program, "Connect after Disconnect, bus stopped");
    EXPECT_FALSE(fresh.Connected);
    EXPECT_EQ(fresh.Reported, NothingAttached(kTimedOut, kUnavailable));
    EXPECT_LE(fresh.Freeze.Longest, kFreezeBound);

    ASSERT_EQ(kill(FBus->DaemonPid(), SIGCONT), 0);
    const TConnectRun resumed = ConnectMeasured(*program, "Connect, bus resumed");
    EXPECT_TRUE(resumed.Connected);
    EXPECT_EQ(resumed.Reported, (std::vector<TMessage>{kConfigAttached, kInfoAttached, kWorkAttached, kInitialised}));
}

// Run from the build tree, the program finds the core's description the
// build made, not one installed on the machine.
TEST_F(ZMProgramOnBusTest, CoreTypeLibIsTheBuildsDescription)
{
    const auto program = NewProgram();
    const ComPtr<ITypeLib> typeLib = program->CoreTypeLib().As<ITypeLib>();
    ASSERT_TRUE(typeLib);
    std::string path;
    ASSERT_EQ(typeLib->GetPath(path), S_OK);
    EXPECT_TRUE(fs::equivalent(path, fs::path(ZM_DBUS_SESSION_CONFIG).parent_path() / "interfaces/ZM.Core.xml"))
        << path;
    std::vector<std::u16string> interfaces;
    ASSERT_EQ(typeLib->GetInterfaceNames(interfaces), S_OK);
    EXPECT_EQ(interfaces, (std::vector<std::u16string>{u"ZM.Core.IService_Common", u"ZM.Core.ICore_Info",
                                                       u"ZM.Core.ICore_Config", u"ZM.Core.ICore_Work"}));
}

} // namespace
