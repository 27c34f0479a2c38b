/*
 * Checks the log client and the log document against fake log services registered in-process under
 * the real ProgIDs. A test fills in how the services behave, registers them, drives a client or a
 * document, then compares the recorded calls, creations and releases. A client calls its services
 * directly, while a document hands messages to a queue that sends them in the background. The
 * records have no lock, so tests with a document wait in WaitSent before they read them or start a
 * second client. The fixture ends by checking that no service object is still alive.
 */
#include "log/LogSystem.h"

#include "platform/AnsiText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What one fake service saw, in the order it happened across all services.
struct TCall {
    std::string Service;
    std::string Method;
    // A copy taken when the call arrives, so an id the service writes back later does not show
    // here.
    std::vector<TVariantArg> Args;
};

// How one fake service behaves.
struct TServiceSetup {
    bool Registered = true;           // its class is registered at all
    bool FailCreation = false;        // the factory throws
    bool RefuseRegistration = false;  // RegisterClient fails
    std::optional<std::int32_t> NewId; // RegisterClient writes this id back
    bool FailToLog = false;           // ToLog fails
    HRESULT ToLogStatus = S_OK;       // ToLog fails with this status
};

// Declared ahead because the fake keeps a reference to the world, while the world's factories
// create the fakes. The fake's constructor and destructor are defined below the world for the same
// reason: they need its members.
class TServiceWorld;

// A log service object that records every call made on it and its release.
class TFakeLogService : public TAutoObject {
public:
    TFakeLogService(std::string AService, TServiceWorld& AWorld);
    ~TFakeLogService() override;

private:
    std::string FService;
    TServiceWorld& FWorld;
};

// The three fake services, registered in-process by their ProgIDs for the
// length of a test.
class TServiceWorld {
public:
    // Registered is read once, when Register runs, so it must be set before that. The other fields
    // are looked up at each creation or call. The keys must match the names used in Register,
    // because operator[] would quietly add a default entry for a misspelt one.
    std::map<std::string, TServiceSetup> Setup{{"Info", {}}, {"Config", {}}, {"Work", {}}};
    std::vector<TCall> Calls;
    // Holds successful starts only: a factory told to fail throws before it adds its name.
    std::vector<std::string> Created;
    std::vector<std::string> Released;
    // Raised by the fake's constructor and lowered by its destructor, so zero means every
    // reference to every fake was given up.
    int Live = 0;

    void Register()
    {
        for (const auto& [service, progId] : {std::pair{"Info", kLogServiceInfoProgId},
                                              std::pair{"Config", kLogServiceConfigProgId},
                                              std::pair{"Work", kLogServiceWorkProgId}}) {
            // Without a registration the ProgID leads to no class, which stands for a service that
            // is not installed. This differs from FailCreation, where the class is found but its
            // factory throws.
            if (!Setup[service].Registered) continue;
            // The factory may run long after this loop has ended, so it owns a copy of the service
            // name. It also keeps a pointer to the world, which therefore must not move or die
            // while the registration exists.
            FRegistrations.push_back(std::make_unique<TClassRegistration>(
                GUID{}, progId, [this, name = std::string(service)]() -> ComPtr<IUnknown> {
                    if (Setup[name].FailCreation) throw std::runtime_error("cannot start");
                    Created.push_back(name);
                    return ComPtr<IUnknown>(static_cast<IAutomation*>(new TFakeLogService(name, *this)));
                }));
        }
    }

    // Filters without reordering, so the result still shows the order across services. It returns
    // copies, which stay valid when later calls make Calls grow.
    std::vector<TCall> CallsOf(const std::string& AMethod) const
    {
        std::vector<TCall> found;
        for (const TCall& call : Calls)
            if (call.Method == AMethod) found.push_back(call);
        return found;
    }

private:
    // Declared last and so destroyed first: the classes are unregistered before the setup and
    // records that their factories use go away.
    std::vector<std::unique_ptr<TClassRegistration>> FRegistrations;
};

TFakeLogService::TFakeLogService(std::string AService, TServiceWorld& AWorld)
    : FService(std::move(AService)), FWorld(AWorld)
{
    ++FWorld.Live;
    AddMethod(u"RegisterClient", 2, [this](TVariantArgs A) {
        // Recorded before anything else, so the entry keeps the id as the client passed it, and a
        // refused registration is recorded too.
        FWorld.Calls.push_back({FService, "RegisterClient", std::vector<TVariantArg>(A.begin(), A.end())});
        const TServiceSetup& setup = FWorld.Setup[FService];
        // The id is written before a possible refusal. A service with both NewId and
        // RefuseRegistration thus changes the argument and then fails, which is the case
        // RefusedIdIsNotPassedOn needs.
        if (setup.NewId) A[0].Value = *setup.NewId;
        if (setup.RefuseRegistration) throw EOleSysError(E_FAIL, "refused");
        return TVariant(true);
    });
    AddMethod(u"ToLog", 3, [this](TVariantArgs A) {
        FWorld.Calls.push_back({FService, "ToLog", std::vector<TVariantArg>(A.begin(), A.end())});
        // Two kinds of failure: an ordinary exception here, and below an OLE error with a chosen
        // status. The tests expect the first to leave the queue Failing, and RPC_E_TIMEOUT in the
        // second to leave it Stalled.
        if (FWorld.Setup[FService].FailToLog) throw std::runtime_error("disk full");
        if (Failed(FWorld.Setup[FService].ToLogStatus)) throw EOleSysError(FWorld.Setup[FService].ToLogStatus, "no answer");
        return TVariant(true);
    });
}

TFakeLogService::~TFakeLogService()
{
    FWorld.Released.push_back(FService);
    --FWorld.Live;
}

// Long enough for an in-process service on a loaded machine; a wait that
// ends sooner costs nothing.
constexpr std::chrono::seconds kWait{30};

class LogSystemTest : public ::testing::Test {
protected:
    // WideToAnsi and the narrow entries depend on this code page; the Cyrillic names and texts
    // below must survive the trip to narrow and back.
    void SetUp() override { SetAnsiCodePage("WINDOWS-1251"); }
    // Runs after the locals of the test body are destroyed, so clients and documents held there
    // must have let go of their services by now.
    void TearDown() override { EXPECT_EQ(FWorld.Live, 0) << "a service object outlived its client"; }

    TServiceWorld FWorld;
};

// A document that takes every message and counts them.
class TCountingDocument : public TLogDocument {
public:
    static ComPtr<TCountingDocument> Create() { return ComPtr<TCountingDocument>(new TCountingDocument()); }
    std::int32_t LogW(TLogGroupMessage, TLogTypeMessage, std::u16string_view, const TParams&) override
    {
        ++Count;
        return 0;
    }
    int Count = 0;

private:
    TCountingDocument() : TLogDocument(lFile, nullptr, {}) {}
};


TEST_F(LogSystemTest, ClientJoinsTheAskedServicesInOrderWithIdByReferenceAndWideName)
{
    FWorld.Register();
    const std::string name = WideToAnsi(u"Задачи");
    {
        // 14 is binary 1110: three bits, one for each service, with the lowest bit clear. The
        // client lives in an inner block so that its releases can be checked after it.
        TClient_LogSystem client(14, 5, name);
        ASSERT_EQ(FWorld.Calls.size(), 3u);
        const std::vector<std::string> order = {"Info", "Config", "Work"};
        for (std::size_t i = 0; i < 3; ++i) {
            const TCall& call = FWorld.Calls[i];
            EXPECT_EQ(call.Service, order[i]);
            EXPECT_EQ(call.Method, "RegisterClient");
            ASSERT_EQ(call.Args.size(), 2u);
            EXPECT_EQ(call.Args[0].Value, TVariant(5));
            // The variant type is checked apart from the value, because the service must receive a
            // 32-bit integer and not merely something equal to 5.
            EXPECT_EQ(call.Args[0].Value.VarType(), varInteger);
            EXPECT_TRUE(call.Args[0].ByRef);
            EXPECT_EQ(call.Args[1].Value, TVariant(u"Задачи"));
            EXPECT_FALSE(call.Args[1].ByRef);
        }
    }
    EXPECT_EQ(FWorld.Released, (std::vector<std::string>{"Work", "Config", "Info"}))
        << "the client releases Work, Config and Info in this order";
}

TEST_F(LogSystemTest, ClientCreatesOnlyTheServicesOfItsSet)
{
    FWorld.Register();
    struct Case {
        TLogServices Services;
        std::vector<std::string> Created;
        bool CanLog;
    };
    // Only the Work service takes messages, so CanLog follows its bit alone. The smUnknown bit
    // creates nothing, and neither do the spare bits of 0xFF.
    const std::vector<Case> cases = {
        {0, {}, false},
        {LogServiceBit(smWork), {"Work"}, true},
        {TLogServices(LogServiceBit(smInfo) | LogServiceBit(smConfig)), {"Info", "Config"}, false},
        {TLogServices(LogServiceBit(smUnknown) | LogServiceBit(smWork)), {"Work"}, true},
        {0xFF, {"Info", "Config", "Work"}, true},
    };
    for (const Case& c : cases) {
        // The world is shared by all cases, so the names left by the previous client must go
        // first.
        FWorld.Created.clear();
        TClient_LogSystem client(c.Services, 1, "x");
        EXPECT_EQ(FWorld.Created, c.Created) << int(c.Services);
        EXPECT_EQ(client.ToLog(lgGeneral, ltInformation, "text"), c.CanLog) << int(c.Services);
    }
}

// The id travels along the chain of registrations: Info gets 5 and writes 100, Config gets 100 and
// writes 200, Work gets 200.
TEST_F(LogSystemTest, IdWrittenBackByAServiceIsWhatTheNextRegistrationPasses)
{
    FWorld.Setup["Info"].NewId = 100;
    FWorld.Setup["Config"].NewId = 200;
    FWorld.Register();
    TClient_LogSystem client(14, 5, "x");

    const std::vector<TCall> registrations = FWorld.CallsOf("RegisterClient");
    ASSERT_EQ(registrations.size(), 3u);
    EXPECT_EQ(registrations[0].Args[0].Value, TVariant(5));
    EXPECT_EQ(registrations[1].Args[0].Value, TVariant(100));
    EXPECT_EQ(registrations[2].Args[0].Value, TVariant(200));
}

TEST_F(LogSystemTest, ServiceThatCannotBeCreatedOrRefusesRegistrationIsDropped)
{
    struct Case {
        const char* Name;
        TServiceSetup Info, Config, Work;
        std::vector<std::string> Registered; // services that got RegisterClient
        bool CanLog;
    };
    TServiceSetup missing;
    missing.Registered = false;
    TServiceSetup broken;
    broken.FailCreation = true;
    TServiceSetup refusing;
    refusing.RefuseRegistration = true;
    // A refusing service still appears in Registered, since the fake records the call before it
    // throws. In the last row Info refuses and Config is missing, yet Work joins and takes the
    // message.
    const std::vector<Case> cases = {
        {"Work not registered", {}, {}, missing, {"Info", "Config"}, false},
        {"Work fails to start", {}, {}, broken, {"Info", "Config"}, false},
        {"Work refuses the client", {}, {}, refusing, {"Info", "Config", "Work"}, false},
        {"Info refuses, the others stay", refusing, missing, {}, {"Info", "Work"}, true},
    };
    for (const Case& c : cases) {
        // Each case has its own world, with its setup complete before Register. The fixture's
        // world is not registered in this test, so the same ProgIDs are not taken twice.
        TServiceWorld world;
        world.Setup = {{"Info", c.Info}, {"Config", c.Config}, {"Work", c.Work}};
        world.Register();
        {
            TClient_LogSystem client(14, 1, "x");
            std::vector<std::string> registered;
            for (const TCall& call : world.CallsOf("RegisterClient")) registered.push_back(call.Service);
            EXPECT_EQ(registered, c.Registered) << c.Name;
            EXPECT_EQ(client.ToLog(lgGeneral, ltInformation, "text"), c.CanLog) << c.Name;
        }
        // A client without Work must answer false without calling any service, so the count is
        // checked as well as the answer.
        EXPECT_EQ(world.CallsOf("ToLog").size(), c.CanLog ? 1u : 0u) << c.Name;
        EXPECT_EQ(world.Live, 0) << c.Name;
    }
}

TEST_F(LogSystemTest, RefusedIdIsNotPassedOn)
{
    FWorld.Setup["Info"].NewId = 100;
    FWorld.Setup["Info"].RefuseRegistration = true;
    FWorld.Register();
    TClient_LogSystem client(LogServiceBit(smInfo) | LogServiceBit(smWork), 5, "x");
    const std::vector<TCall> registrations = FWorld.CallsOf("RegisterClient");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[1].Args[0].Value, TVariant(5)) << "a failed call writes nothing back";
}

TEST_F(LogSystemTest, DocumentAsksForWorkOnly)
{
    FWorld.Register();
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "ZM_Tasks"));
    // Nothing was pushed, but the wait also covers the join, so after it the creation and the
    // registration can be read.
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(document->LogType(), lLogSystem);
    EXPECT_EQ(document->Text(), u"");
    EXPECT_EQ(document->Document(), nullptr);
    EXPECT_EQ(FWorld.Created, std::vector<std::string>{"Work"});
    const std::vector<TCall> registrations = FWorld.CallsOf("RegisterClient");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].Args[0].Value, TVariant(5));
    EXPECT_EQ(registrations[0].Args[1].Value, TVariant(u"ZM_Tasks"));
}

TEST_F(LogSystemTest, MessageReachesWorkAsTypeGroupAndFormattedText)
{
    FWorld.Register();
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "ZM_Tasks"));
    ASSERT_TRUE(document->WaitSent(kWait));

    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"Ошибка %d в \"%s\"", {7, u"задача"}), 1);
    // The format is applied even without parameters: the doubled percent sign arrives as a single
    // one.
    EXPECT_EQ(document->LogW(lgUser, ltInformation, u"100%% готово"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    // A second, direct client, created only after the document's messages are sent, so its call
    // comes last in the record.
    TClient_LogSystem client(LogServiceBit(smWork), 5, "ZM_Tasks");
    EXPECT_TRUE(client.ToLog(lgNetwork, ltWarning, WideToAnsi(u"сеть %s"), {u"нет"}))
        << "the client's narrow entry widens the text";

    struct Expected {
        std::int32_t Type, Group;
        std::u16string Text;
    };
    // The service takes the type before the group, the reverse of LogW. The first message,
    // lgGeneral with ltError, arrives as 1 and then 3.
    const std::vector<Expected> expected = {
        {1, 3, u"Ошибка 7 в \"задача\""},
        {3, 9, u"100% готово"},
        {2, 1, u"сеть нет"},
    };
    const std::vector<TCall> sent = FWorld.CallsOf("ToLog");
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i].Args.size(), 3u);
        EXPECT_EQ(sent[i].Args[0].Value, TVariant(expected[i].Type)) << "the type comes first";
        EXPECT_EQ(sent[i].Args[1].Value, TVariant(expected[i].Group));
        EXPECT_EQ(sent[i].Args[2].Value, TVariant(expected[i].Text));
        EXPECT_EQ(sent[i].Args[0].Value.VarType(), varInteger);
        EXPECT_EQ(sent[i].Args[1].Value.VarType(), varInteger);
    }
}

TEST_F(LogSystemTest, TextOutsideTheCodePageReachesTheServiceWhole)
{
    FWorld.Register();
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "x"));
    // The check mark and the Japanese characters do not exist in WINDOWS-1251, so a detour through
    // narrow text on the way to the service would lose them.
    document->LogW(lgGeneral, ltInformation, u"€ ✓ %s", {u"日本"});
    ASSERT_TRUE(document->WaitSent(kWait));
    ASSERT_EQ(FWorld.CallsOf("ToLog").size(), 1u);
    EXPECT_EQ(FWorld.CallsOf("ToLog")[0].Args[2].Value, TVariant(u"€ ✓ 日本"));
}

TEST_F(LogSystemTest, MismatchedFormatSendsNothing)
{
    FWorld.Register();
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "x"));
    ASSERT_TRUE(document->WaitSent(kWait)); // the fakes record one join at a time
    TClient_LogSystem client(LogServiceBit(smWork), 5, "x");

    // Three mismatches: a text given for a number, fewer parameters than placeholders, and a lone
    // percent sign at the end. Each is found before anything is queued, so the caller gets -1 at
    // once.
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"%d", {u"text"}), -1);
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"%s %s", {u"one"}), -1);
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"50%"), -1);
    EXPECT_FALSE(client.ToLog(lgGeneral, ltError, "%d", {u"text"}));
    // Gives a message queued by mistake the time to arrive, so that the empty record below means
    // something.
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_TRUE(FWorld.CallsOf("ToLog").empty());
}

TEST_F(LogSystemTest, FailingServiceLosesTheMessageAndIsCalledAgainForTheNext)
{
    FWorld.Setup["Work"].FailToLog = true;
    FWorld.Register();
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "x"));
    document->LogW(lgGeneral, ltError, u"first");
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(document->ServiceState(), TLogServiceQueue::TServiceState::Failing);
    // The answer -1 reports the state of the service, not the fate of this message: it is still
    // queued and sent, as the two calls below show. Neither is sent again, so both count as lost.
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"second"), -1) << "its last call failed";
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(FWorld.CallsOf("ToLog").size(), 2u);
    EXPECT_EQ(document->Statistics().Lost, 2u);
}

// The answer comes without waiting, from what is known of the service: 1
// only while it answers its calls.
TEST_F(LogSystemTest, AnswerFollowsWhatIsKnownOfTheService)
{
    FWorld.Setup["Work"].ToLogStatus = RPC_E_TIMEOUT;
    FWorld.Register();
    // With a back-off of an hour no second try can fall within the test. Releasing the document at
    // the end does not wait for it.
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "x", {std::chrono::hours(1), std::chrono::hours(1)}));
    ASSERT_TRUE(document->WaitSent(kWait));
    // The join succeeded and no message has failed yet, so the answer is 1 although this very call
    // will time out.
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"answered so far"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(document->ServiceState(), TLogServiceQueue::TServiceState::Stalled);
    // Queued behind the back-off, hence -1. No WaitSent follows, because it would run into its
    // time limit. The timed-out message is not sent again, as it may have arrived, and counts as
    // unconfirmed.
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"waits for the service"), -1);
    EXPECT_EQ(document->Statistics().Unconfirmed, 1u);
    EXPECT_EQ(FWorld.CallsOf("ToLog").size(), 1u) << "the next try comes after the back-off";
}

TEST_F(LogSystemTest, WithoutServiceTheDocumentAnswersMinusOneAndTheOthersStillGetEveryMessage)
{
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "x"));
    EXPECT_TRUE(document->HasClient()) << "the client exists, only without services";
    // Asked before the end of the join is awaited and again after it: the answer is -1 both times,
    // as no service has answered.
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"text"), -1);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(document->ServiceState(), TLogServiceQueue::TServiceState::Absent);
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"text"), -1);
    EXPECT_FALSE(document->Log(lgGeneral, ltInformation, "text"));

    // In a container between two documents that take every message.
    ComPtr<TCountingDocument> before = TCountingDocument::Create();
    ComPtr<TCountingDocument> after = TCountingDocument::Create();
    ComPtr<TLogDocuments> all = TLogDocuments::Create();
    all->AddDocument(before);
    all->AddDocument(TLogSystem::Create(5, "x"));
    all->AddDocument(after);
    // The document without a service stands between the two counters, so a container that stopped
    // at its -1 would leave the second counter at zero.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(all->LogW(lgGeneral, ltInformation, u"text"), 0);
    EXPECT_EQ(before->Count, 3);
    EXPECT_EQ(after->Count, 3);
    all.reset();
}

TEST_F(LogSystemTest, AddNodeHandsTheTextToOnAddToLogAndCreatesNoEntry)
{
    FWorld.Register();
    ComPtr<TLogSystem> document(TLogSystem::Create(5, "x"));
    EXPECT_EQ(document->AddNode(ltWarning, u"100% сделано %d", 0, 0), nullptr) << "without a handler";

    std::vector<std::string> texts;
    document->OnAddToLog = [&](TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                               const TParams& AParams) {
        EXPECT_EQ(AGroup, lgGeneral);
        EXPECT_EQ(AType, ltWarning);
        // Formats as a real handler would. Had the text come as the format itself, its percent
        // signs would be read as placeholders with no parameters to fill them.
        texts.push_back(Format(AStrMsg, AParams));
        return true;
    };
    EXPECT_EQ(document->AddNode(ltWarning, u"100% сделано %d", 4, 9), nullptr);
    EXPECT_EQ(texts, std::vector<std::string>{WideToAnsi(u"100% сделано %d")})
        << "the text is an argument, never a format";
    EXPECT_EQ(document->FindNode(9), nullptr);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_TRUE(FWorld.CallsOf("ToLog").empty()) << "entries do not go to the service";
}

TEST_F(LogSystemTest, ReleasingTheDocumentReleasesTheService)
{
    FWorld.Register();
    ComPtr<TLogSystem> document = TLogSystem::Create(5, "x");
    // The service object is created in the background, so without this wait Live could still be 0
    // on the next line.
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(FWorld.Live, 1);
    // Drops the last reference. Live is read straight afterwards without a wait, so the release
    // must have let the service go before it returns.
    document.reset();
    EXPECT_EQ(FWorld.Live, 0);
    EXPECT_EQ(FWorld.Released, std::vector<std::string>{"Work"});
}

} // namespace
