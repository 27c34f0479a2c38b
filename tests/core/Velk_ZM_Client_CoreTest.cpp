// The core client: creating it connects, each service is reported as attached
// or with its error text, held services are skipped, and Disconnect reports
// once and releases Config, Info and Work in this order.
#include "core/Velk_ZM_Client_Core.h"

#include "platform/AnsiText.h"

#include "FakeCore.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One report as the receiver got it. The defaulted comparison covers group, type and text, so
// comparing whole vectors also checks the number and order of the reports.
struct TMessage {
    TLogGroupMessage Group;
    TLogTypeMessage Type;
    std::u16string Text;
    bool operator==(const TMessage&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TMessage; a failed comparison then shows readable UTF-8 text.
void PrintTo(const TMessage& AMessage, std::ostream* AOut)
{
    *AOut << int(AMessage.Group) << '/' << int(AMessage.Type) << ' ' << WideToUtf8(AMessage.Text);
}

TMessage Attached(const char16_t* AService)
{
    return {lgGeneral, ltInformation, u"Присоединились к " + std::u16string(AService) + u" ядра ZM"};
}

TMessage NotAttached(const char16_t* AService, const char16_t* AClassId)
{
    // Compared character for character with what the client reports, so any change of wording
    // there has to be repeated here.
    return {lgGeneral, ltError,
            u"Ошибка при присоединении с " + std::u16string(AService) +
                u" ярда ZM \"Class not registered, ClassID: " + AClassId + u"\" <TZMCoreClient.Create>"};
}

const char16_t* const kConfigId = u"{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}";
const char16_t* const kInfoId = u"{D996B673-A148-4647-BBB6-1EEA8CA3A90A}";
const char16_t* const kWorkId = u"{7BC91E1E-FAF1-4929-B66E-464B00498A31}";
const TMessage kDetached{lgGeneral, ltInformation, u"Отсоединение от ядра ZM"};

class ZMCoreClientTest : public ::testing::Test {
protected:
    // Reports arrive as ANSI bytes and are decoded by AnsiToWide, so the code page is set before a
    // test creates its client.
    void SetUp() override { SetAnsiCodePage("WINDOWS-1251"); }

    std::unique_ptr<TZMCoreClient> NewClient()
    {
        // Create already reports while it connects, so Messages is filled when this returns. The
        // lambda holds the fixture's address; clients are locals of the test bodies and end before
        // it.
        return TZMCoreClient::Create([this](TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                                            const TParams& AParams) {
            // The text is formatted and stored as an own string at once, since the view and the
            // parameters are only lent for the call.
            Messages.push_back({AGroup, AType, AnsiToWide(Format(AStrMsg, AParams))});
            return true;
        });
    }

    // Grows over the whole test; a test clears it to look at the reports of a single step.
    std::vector<TMessage> Messages;
};

// Services is a mask of fc bits, and Reported lists one message per service in the order Config,
// Info, Work.
struct TAvailabilityCase {
    const char* Name;
    unsigned Services;
    std::vector<TMessage> Reported;
};

void PrintTo(const TAvailabilityCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ClientAvailabilityTest : public ZMCoreClientTest, public ::testing::WithParamInterface<TAvailabilityCase> {};

TEST_P(ClientAvailabilityTest, CreatingConnectsAndReportsEachServiceInOrder)
{
    // The fake core must stand before the client, which looks for its services during creation.
    const TFakeCore core(GetParam().Services);
    const auto client = NewClient();
    EXPECT_EQ(Messages, GetParam().Reported);
    EXPECT_EQ(bool(client->Config()), bool(GetParam().Services & fcConfig));
    EXPECT_EQ(bool(client->Info()), bool(GetParam().Services & fcInfo));
    EXPECT_EQ(bool(client->Work()), bool(GetParam().Services & fcWork));
    // One live object per set bit: fcConfig | fcWork has two bits, so two objects are alive while
    // the client holds them.
    EXPECT_EQ(core.State->Alive, std::popcount(GetParam().Services));
    EXPECT_TRUE(core.State->Registered.empty()); // the client announces nothing itself
}

INSTANTIATE_TEST_SUITE_P(
    Services, ClientAvailabilityTest,
    ::testing::Values(
        TAvailabilityCase{"All", fcAll, {Attached(u"Config"), Attached(u"Info"), Attached(u"Work")}},
        TAvailabilityCase{"None",
                          0,
                          {NotAttached(u"Config", kConfigId), NotAttached(u"Info", kInfoId),
                           NotAttached(u"Work", kWorkId)}},
        TAvailabilityCase{"InfoMissing",
                          fcConfig | fcWork,
                          {Attached(u"Config"), NotAttached(u"Info", kInfoId), Attached(u"Work")}},
        TAvailabilityCase{"OnlyWork",
                          fcWork,
                          {NotAttached(u"Config", kConfigId), NotAttached(u"Info", kInfoId), Attached(u"Work")}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ZMCoreClientTest, ConnectTriesOnlyTheMissingServices)
{
    auto partial = std::make_unique<TFakeCore>(fcConfig | fcInfo);
    const auto client = NewClient();
    EXPECT_FALSE(client->Connect());
    // Three reports come from creation and one from Connect, which tried Work alone; the assertion
    // also guards the index below.
    ASSERT_EQ(Messages.size(), 4u);
    EXPECT_EQ(Messages[3], NotAttached(u"Work", kWorkId));

    // Made while the first core still exists, it supplies the Work that one lacked.
    const TFakeCore whole;
    Messages.clear();
    EXPECT_TRUE(client->Connect());
    EXPECT_EQ(Messages, std::vector<TMessage>{Attached(u"Work")});
    Messages.clear();
    // With nothing missing, Connect succeeds without a report.
    EXPECT_TRUE(client->Connect());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(partial->State->Alive, 2); // Config and Info of the first core are still the ones held
}

TEST_F(ZMCoreClientTest, DisconnectReportsOnceAndReleasesConfigInfoWork)
{
    const TFakeCore core;
    auto client = NewClient();
    Messages.clear();
    client->Disconnect();
    EXPECT_EQ(Messages, std::vector<TMessage>{kDetached});
    // Gone lists the services in the order they ended, so a different release order fails here.
    EXPECT_EQ(core.State->Gone, (std::vector<std::string>{"Config", "Info", "Work"}));
    EXPECT_FALSE(client->Config() || client->Info() || client->Work());

    EXPECT_TRUE(client->Connect());
    Messages.clear();
    // The smart pointer gives up ownership first, so it doesn't delete the client again after
    // Release.
    client.release()->Release();
    EXPECT_EQ(Messages, std::vector<TMessage>{kDetached});
    EXPECT_EQ(core.State->Alive, 0);
}

TEST_F(ZMCoreClientTest, ClientDroppedWithoutReleaseLetsItsServicesGoQuietly)
{
    const TFakeCore core;
    auto client = NewClient();
    Messages.clear();
    // Plain destruction frees the services too, but without the detach message that Release gives.
    client.reset();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(core.State->Alive, 0);
}

TEST_F(ZMCoreClientTest, ReportsWithoutAReceiverAndWithAFailingOneStillConnect)
{
    const TFakeCore core;
    const auto silent = TZMCoreClient::Create({});
    // Work is attached last, so holding it shows that creation ran to its end.
    EXPECT_TRUE(silent->Work());
    // This receiver throws at each report; were the exception let through at Config's, Info and
    // Work would never be attached.
    const auto failing = TZMCoreClient::Create(
        [](TLogGroupMessage, TLogTypeMessage, std::string_view, const TParams&) -> bool { throw std::runtime_error("x"); });
    EXPECT_TRUE(failing->Config() && failing->Info() && failing->Work());
}

} // namespace
