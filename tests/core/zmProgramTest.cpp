// The core-connected level of the program object: the messages of Init with
// no core, a working one, a core without Work and a core that refuses the
// module, word for word and in order; Connect and Disconnect over a run; the
// log place and documents; the core's type library; and an exit that does not
// disconnect but leaves nothing behind.
#include "core/zmProgram.h"

#include "platform/AnsiText.h"

#include "CoreTestSupport.h"
#include "FakeCore.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TRegistered = std::vector<std::pair<std::int32_t, std::u16string>>;

// A program file in bin/ of the test's folder, and data folders of the
// test's own, so no description installed on the machine is found.
class ZMProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        fs::create_directories(FDir / "bin");
        // The environment belongs to the whole process, so every test sets these again to its own
        // folder; the final 1 overwrites the values left by the test before.
        setenv("XDG_DATA_HOME", (FDir / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (FDir / "system").c_str(), 1);
        // The message list is global and would otherwise still hold what an earlier test reported.
        GMessages.clear();
    }

    TProgramPtr<TRecordingProgram> NewProgram()
    {
        // Only the bin folder is created by the fixture. The program file is just a path, from
        // which the log folder and the core's description are located.
        return TProgram::Create<TRecordingProgram>(TProgramStart{{}, (FDir / "bin/ZM_Tasks").string()});
    }

    TempDir FDir;
};

struct TInitCase {
    const char* Name;
    // A bit set of fcConfig, fcInfo and fcWork for the services the fake core offers; 0 stands for
    // no core at all.
    unsigned Services;
    HRESULT RegisterStatus;
    std::vector<TMessage> Reported;
    // Whether the call reached the core, not whether it was accepted: ModuleRefused expects true
    // although the status is E_FAIL.
    bool Registered;
};

void PrintTo(const TInitCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class InitTest : public ZMProgramTest, public ::testing::WithParamInterface<TInitCase> {};

TEST_P(InitTest, ConnectionMessagesOfInitInOrder)
{
    // The fake core and its status must be in place before Init, which both attaches the services
    // and registers the module.
    const TFakeCore core(GetParam().Services);
    core.State->RegisterStatus = GetParam().RegisterStatus;
    const auto program = NewProgram();
    program->Init();

    EXPECT_EQ(GMessages, GetParam().Reported);
    EXPECT_EQ(core.State->Registered, (GetParam().Registered ? TRegistered{{0, u"ZM_Tasks"}} : TRegistered{}));
    // Whatever was obtained stays held.
    const TZMCoreClient* client = program->Client();
    // The client exists after Init even without a core; in that case just the services inside it
    // are null.
    ASSERT_TRUE(client);
    EXPECT_EQ(bool(client->Config()), bool(GetParam().Services & fcConfig));
    EXPECT_EQ(bool(client->Info()), bool(GetParam().Services & fcInfo));
    EXPECT_EQ(bool(client->Work()), bool(GetParam().Services & fcWork));
}

// S_FALSE is 1, and a status fails only when negative, so that case ends in kInitialised where
// E_FAIL ends in kNotInitialised. Without Work the module is not registered at all, so
// RegisterStatus plays no part there.
INSTANTIATE_TEST_SUITE_P(
    Cores, InitTest,
    ::testing::Values(
        TInitCase{"NoCore", 0, S_OK, kNoCoreInit, false},
        TInitCase{"WorkingCore", fcAll, S_OK, kConnectedInit, true},
        TInitCase{"OnlyWorkMissing", fcConfig | fcInfo, S_OK, kNoWorkInit, false},
        TInitCase{"ModuleRefused",
                  fcAll,
                  E_FAIL,
                  {kInitConnection, kConfigAttached, kInfoAttached, kWorkAttached, kNotInitialised,
                   kProgramInitialised},
                  true},
        TInitCase{"PositiveStatusIsSuccess",
                  fcAll,
                  S_FALSE,
                  {kInitConnection, kConfigAttached, kInfoAttached, kWorkAttached, kInitialised, kProgramInitialised},
                  true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ZMProgramTest, ConnectAndDisconnectOverARun)
{
    const TFakeCore core;
    const auto program = NewProgram();
    program->Init();

    GMessages.clear();
    // The services are still held from Init, so no attach messages appear, yet the module is
    // registered again and the core now has two equal entries.
    EXPECT_TRUE(program->Connect());
    EXPECT_EQ(GMessages, std::vector<TMessage>{kInitialised});
    EXPECT_EQ(core.State->Registered, (TRegistered{{0, u"ZM_Tasks"}, {0, u"ZM_Tasks"}}));

    GMessages.clear();
    program->Disconnect();
    EXPECT_EQ(GMessages, std::vector<TMessage>{kDetached});
    EXPECT_FALSE(program->Client());
    // The fake core counts its living service objects. Zero proves that Disconnect dropped the
    // last references, and Gone shows the order in which they went.
    EXPECT_EQ(core.State->Alive, 0);
    EXPECT_EQ(core.State->Gone, (std::vector<std::string>{"Config", "Info", "Work"}));

    GMessages.clear();
    // With nothing attached any more, a second Disconnect must stay silent.
    program->Disconnect();
    EXPECT_TRUE(GMessages.empty());

    EXPECT_TRUE(program->Connect());
    EXPECT_EQ(GMessages, (std::vector<TMessage>{kConfigAttached, kInfoAttached, kWorkAttached, kInitialised}));
    // One registration each from Init, the first Connect and this reconnection.
    EXPECT_EQ(core.State->Registered.size(), 3u);
}

TEST_F(ZMProgramTest, ConnectAfterTheCoreCameUpTriesOnlyWhatIsMissing)
{
    auto partial = std::make_unique<TFakeCore>(fcConfig | fcInfo);
    const auto program = NewProgram();
    program->Init();
    // The second core comes up while the first still exists, so Config and Info obtained during
    // Init stay valid and only Work has to be fetched.
    const TFakeCore whole;
    GMessages.clear();
    EXPECT_TRUE(program->Connect());
    EXPECT_EQ(GMessages, (std::vector<TMessage>{kWorkAttached, kInitialised}));
    // Init could not register without Work, so this single entry comes from Connect and lands in
    // the state of the core that supplied Work.
    EXPECT_EQ(whole.State->Registered, (TRegistered{{0, u"ZM_Tasks"}}));
}

TEST_F(ZMProgramTest, DoneConnectionDisconnects)
{
    const TFakeCore core;
    const auto program = NewProgram();
    program->Init();
    GMessages.clear();
    EXPECT_TRUE(program->DoneConnection(3));
    // The same message and the same release of services as a direct Disconnect.
    EXPECT_EQ(GMessages, std::vector<TMessage>{kDetached});
    EXPECT_EQ(core.State->Alive, 0);
}

TEST_F(ZMProgramTest, ReleaseDoesNotDisconnectButLeavesNoServiceBehind)
{
    const TFakeCore core;
    auto program = NewProgram();
    program->Init();
    GMessages.clear();
    // Destroying the program drops its references without the kDetached message that Disconnect
    // reports. The list was emptied just before, so any message here would come from the
    // destruction.
    program.reset();
    EXPECT_TRUE(GMessages.empty());
    EXPECT_EQ(core.State->Alive, 0);
}

TEST_F(ZMProgramTest, LogsBesideTheProgramFileInTheThreeDocuments)
{
    const auto program = NewProgram();
    // The folder is expected with its trailing slash.
    EXPECT_EQ(program->LogDir(), Utf8ToWide((FDir / "bin/Logs/").string()));
    EXPECT_EQ(program->LogTypes(), TLogTypes{14});
    EXPECT_FALSE(program->Client()); // no connection before Init
}

TEST_F(ZMProgramTest, LogsInTheModulesStateFolderWhenNothingCanBeWrittenBesideTheProgram)
{
    setenv("XDG_STATE_HOME", (FDir / "state").c_str(), 1);
    // A regular file with the folder's name keeps Logs from being created. Unlike removed write
    // permission, this also works when the tests run as root.
    std::ofstream(FDir / "bin/Logs") << "not a folder";
    const auto program = NewProgram();
    EXPECT_EQ(program->LogDir(), Utf8ToWide((FDir / "state/ZM_Tasks/Logs/").string()));
}

// --- the core's type library --------------------------------------------

const char* const kCoreDescription = R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="ZM.Core.ICore_Work">
    <annotation name="ZM.TypeLib.Id" value="{D0B9FDBE-3D5A-46E2-ADD2-1541630890DE}"/>
    <annotation name="ZM.TypeLib.Version" value="0.1"/>
    <method name="RegisterModule">
      <arg name="AId" type="i" direction="in"/>
      <arg name="AName" type="s" direction="in"/>
      <arg name="status" type="i" direction="out"/>
    </method>
  </interface>
</node>
)";

TEST_F(ZMProgramTest, CoreTypeLibFromTheInstalledDescription)
{
    // The share folder is a sibling of bin, so the description is found relative to the program
    // file; the XDG data folders set by the fixture hold none.
    fs::create_directories(FDir / "share/dbus-1/interfaces");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the program looks for it.
    std::ofstream(FDir / "share/dbus-1/interfaces/ZM.Core.xml") << kCoreDescription;
    const auto program = NewProgram();
    const ComPtr<ITypeLib> typeLib = program->CoreTypeLib().As<ITypeLib>();
    ASSERT_TRUE(typeLib);
    EXPECT_TRUE(IsCoreTypeLib(*typeLib));
    // Finding the core's description must not make the program report a type library of its own.
    EXPECT_FALSE(program->ServerTypeLib());
}

TEST_F(ZMProgramTest, NoCoreTypeLibIsNoFailure)
{
    const auto program = NewProgram();
    // A missing description gives a null result; an exception here would fail the test.
    EXPECT_FALSE(program->CoreTypeLib());
    EXPECT_FALSE(program->ServerTypeLib());
}

} // namespace
