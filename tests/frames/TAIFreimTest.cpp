/*
 * Exercises the base frame: creation, the cycle of Load, Unload and Clear, logging, interface
 * queries, reference counts and change stamps. Small subclasses count the virtual steps or throw
 * from them, and fakes for source, data and connects show their reference count or their
 * destruction, so ownership is checked by numbers. A count of 1 on a fake means that only the
 * test's own pointer is left. The stamp tests use tasks, which have more fields to change, and the
 * last test covers XmlElement alone.
 */
#include "FrameFakes.h"
#include "frames/aiFreim.h"
#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "xml/XmlNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the steps the frame runs and can make DoLoad fail.
class TStepFreim : public TAIFreim {
public:
    using TAIFreim::TAIFreim;
    int Inits = 0, Dones = 0, DoLoads = 0;
    // Holds the identifier as seen from inside Init; it would stay 0 if Init ran before the fields
    // were set.
    std::int64_t IdAtInit = 0;
    bool DoLoadAnswer = true;
    bool DoLoadThrows = false;

protected:
    void Init() override
    {
        // The base step comes first, so the counter goes up only when that step returned without
        // throwing.
        TAIFreim::Init();
        ++Inits;
        IdAtInit = Id();
    }
    void Done() override
    {
        TAIFreim::Done();
        ++Dones;
    }
    bool DoLoad() override
    {
        // Counted before the throw and the answer, so failed attempts count as well as successful
        // ones.
        ++DoLoads;
        if (DoLoadThrows) throw std::runtime_error("store gone");
        return DoLoadAnswer;
    }
};

// Fails while the frame is still being made, when no caller has a pointer to it yet.
class TThrowingInit : public TAIFreim {
public:
    using TAIFreim::TAIFreim;

protected:
    void Init() override { throw std::runtime_error("init failed"); }
};

// Reports its own destruction through a bool in the test, because once the unique_ptr has moved
// into the frame the test has no other view of the object. It can also hand out a given IUnknown
// or throw when asked for one.
class TFakeConnects : public TAIConnects {
public:
    TFakeConnects(bool& ADestroyed, ComPtr<IUnknown> AUnknown = nullptr, bool AThrows = false)
        : FDestroyed(ADestroyed), FUnknown(std::move(AUnknown)), FThrows(AThrows)
    {
    }
    ~TFakeConnects() override { FDestroyed = true; }
    ComPtr<IUnknown> AsUnknown() override
    {
        // Serves the error path of GetConnects, which has to turn this exception into a status.
        if (FThrows) throw std::runtime_error("connects broken");
        return FUnknown;
    }
    bool LoadFromXml(TVelkXmlNode1*) override { return true; }
    bool SaveToXml(TVelkXmlNode1*) override { return true; }

private:
    bool& FDestroyed;
    ComPtr<IUnknown> FUnknown;
    bool FThrows;
};

TEST(TAIFreim, CreateSetsTheFieldsAndTakesTheFirstReference)
{
    const ComPtr<TAIFreim> freim = TAIFreim::Create(nullptr, 7);
    EXPECT_EQ(freim->Id(), 7);
    EXPECT_EQ(freim->Type(), 0);
    EXPECT_EQ(freim->DateTimeCreate(), 0.0);
    EXPECT_FALSE(freim->Loaded());
    EXPECT_FALSE(freim->Source());
    EXPECT_FALSE(freim->Data());
    EXPECT_EQ(freim->Connects(), nullptr);
    EXPECT_FALSE(freim->OnLog);
    // The returned pointer is the single owner; a count of 2 would mean that creation kept a
    // reference of its own and the frame would never be freed.
    EXPECT_EQ(freim->RefCount(), 1u);
    EXPECT_EQ(freim->GetText(), u"");
    EXPECT_FALSE(freim->Check());
}

TEST(TAIFreim, InitRunsOnceAfterTheFieldsAreSet)
{
    const auto freim = TAIFreim::MakeFrame<TStepFreim>(nullptr, 12);
    EXPECT_EQ(freim->Inits, 1);
    // 12 instead of 0 shows that the identifier was in place before Init ran.
    EXPECT_EQ(freim->IdAtInit, 12);
    EXPECT_EQ(freim->Dones, 0);
}

// MakeFrame has to free the half-made frame itself, as the caller receives the exception and no
// pointer.
TEST(TAIFreim, AFailingInitEndsTheFrameAndPassesTheErrorOn)
{
    // AddressSanitizer reports the frame if it is left behind.
    EXPECT_THROW(TAIFreim::MakeFrame<TThrowingInit>(nullptr, 1), std::runtime_error);
}

TEST(TAIFreim, GetIdGivesPlainDecimalText)
{
    // The rows go beyond 32 bits and to both limits. The minimum has no positive counterpart in 64
    // bits, so a conversion that negates first would overflow on it.
    const struct {
        std::int64_t Id;
        std::u16string Text;
    } rows[] = {
        {7, u"7"},
        {0, u"0"},
        {-42, u"-42"},
        {5000000000, u"5000000000"},
        {std::numeric_limits<std::int64_t>::max(), u"9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), u"-9223372036854775808"},
    };
    for (const auto& row : rows) {
        const auto freim = TAIFreim::Create(nullptr, row.Id);
        // Starts with other text, so GetId must replace the contents and not append to them.
        std::u16string text = u"stale";
        EXPECT_EQ(freim->GetId(&text), S_OK);
        EXPECT_EQ(text, row.Text) << row.Id;
    }
}

TEST(TAIFreim, LoadRunsDoLoadOnceUntilUnloaded)
{
    const auto freim = TAIFreim::MakeFrame<TStepFreim>(nullptr, 1);
    EXPECT_TRUE(freim->Load());
    EXPECT_TRUE(freim->Load());
    // The second Load answered true from the flag, without another DoLoad.
    EXPECT_EQ(freim->DoLoads, 1);
    EXPECT_TRUE(freim->Loaded());

    EXPECT_TRUE(freim->Unload());
    EXPECT_FALSE(freim->Loaded());
    EXPECT_TRUE(freim->Load());
    EXPECT_EQ(freim->DoLoads, 2);

    // Clear drops the loaded flag just as Unload does, so the next Load goes to DoLoad a third
    // time.
    EXPECT_TRUE(freim->Clear());
    EXPECT_FALSE(freim->Loaded());
    EXPECT_TRUE(freim->Load());
    EXPECT_EQ(freim->DoLoads, 3);
}

TEST(TAIFreim, AFailedLoadIsNotTakenForLoaded)
{
    const auto freim = TAIFreim::MakeFrame<TStepFreim>(nullptr, 1);
    freim->DoLoadAnswer = false;
    EXPECT_FALSE(freim->Load());
    EXPECT_FALSE(freim->Loaded());
    EXPECT_FALSE(freim->Load()); // tried again, not answered true from the flag
    EXPECT_EQ(freim->DoLoads, 2);

    // The exception must pass through Load to the caller and still leave the flag false.
    freim->DoLoadThrows = true;
    EXPECT_THROW(freim->Load(), std::runtime_error);
    EXPECT_FALSE(freim->Loaded());

    // Earlier failures must leave nothing behind that blocks a later success.
    freim->DoLoadThrows = false;
    freim->DoLoadAnswer = true;
    EXPECT_TRUE(freim->Load());
    EXPECT_TRUE(freim->Loaded());
}

TEST(TAIFreim, ClearDropsLinksAndZeroesFieldsButKeepsTheLogHandler)
{
    const ComPtr<TFakeSource> source(new TFakeSource);
    const ComPtr<TFakeData> data(new TFakeData);
    bool connectsDestroyed = false;
    const auto freim = TAIFreim::MakeFrame<TStepFreim>(source, 9);
    freim->SetData(data);
    freim->SetConnects(std::make_unique<TFakeConnects>(connectsDestroyed));
    WordBool done = wbFalse;
    // Gives type and creation time values other than zero, so that the reset by Clear can be seen.
    ASSERT_EQ(freim->SetValues(9, 128, 46000.5, {}, &done), S_OK);
    freim->OnLog = [](auto, auto, auto, const auto&) { return true; };
    ASSERT_TRUE(freim->Load());
    // Two references each: the test's pointer and the frame's.
    EXPECT_EQ(source->RefCount(), 2u);
    EXPECT_EQ(data->RefCount(), 2u);

    EXPECT_TRUE(freim->Clear());

    EXPECT_EQ(freim->Id(), 0);
    EXPECT_EQ(freim->Type(), 0);
    EXPECT_EQ(freim->DateTimeCreate(), 0.0);
    EXPECT_FALSE(freim->Loaded());
    EXPECT_FALSE(freim->Source());
    EXPECT_FALSE(freim->Data());
    // The frame was the sole owner of the connects, so dropping them destroys them at once.
    EXPECT_TRUE(connectsDestroyed);
    EXPECT_EQ(source->RefCount(), 1u);
    EXPECT_EQ(data->RefCount(), 1u);
    EXPECT_TRUE(freim->OnLog);
}

TEST(TAIFreim, DisposeRunsDoneThenLetsGoOfWhatTheFrameHolds)
{
    const ComPtr<TFakeSource> source(new TFakeSource);
    const ComPtr<TFakeData> data(new TFakeData);
    bool connectsDestroyed = false;
    const auto freim = TAIFreim::MakeFrame<TStepFreim>(source, 3);
    freim->SetData(data);
    freim->SetConnects(std::make_unique<TFakeConnects>(connectsDestroyed));

    // The test still holds the frame here, so what is released below is released by Dispose and
    // not by the destructor.
    freim->Dispose();

    EXPECT_EQ(freim->Dones, 1);
    EXPECT_TRUE(connectsDestroyed);
    EXPECT_EQ(source->RefCount(), 1u);
    EXPECT_EQ(data->RefCount(), 1u);
    EXPECT_EQ(freim->Id(), 3); // still a valid object for whoever holds it
}

TEST(TAIFreim, ExecuteReportsTheNarrowTextWithoutArguments)
{
    // The report is narrow text in the ANSI code page. Fixing the page makes the expected bytes
    // independent of the machine.
    SetAnsiCodePage("WINDOWS-1251");
    struct TCall {
        TLogGroupMessage Group;
        TLogTypeMessage Type;
        std::string Text;
        std::size_t ParamCount;
    };
    std::vector<TCall> calls;
    const auto freim = TAIFreim::Create(nullptr, 0);
    EXPECT_FALSE(freim->Execute()); // no handler: nothing to report to

    freim->OnLog = [&](TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                       const TParams& AParams) {
        // The text arrives as a view, so it is copied into a string to be still readable after the
        // call.
        calls.push_back({AGroup, AType, std::string(AStrMsg), AParams.size()});
        return true;
    };
    // The handler answers true, yet Execute answers false: a delivered report does not turn the
    // missing operation into a success.
    EXPECT_FALSE(freim->Execute());

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Group, lgGeneral);
    EXPECT_EQ(calls[0].Type, ltError);
    // These are bytes of the Windows-1251 code page. The %s stays in the text as it is, because
    // the report carries no arguments to put in its place.
    EXPECT_EQ(calls[0].Text, "\xD4\xF3\xED\xEA\xF6\xE8\xFF \"%s\" \xED\xE5 "
                             "\xEF\xE5\xF0\xE5\xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE0");
    EXPECT_EQ(calls[0].ParamCount, 0u);
}

TEST(TAIFreim, LogAnswersTheHandlerAndFalseWithoutOneOrOnError)
{
    const auto freim = TAIFreim::Create(nullptr, 0);
    EXPECT_FALSE(freim->Log(lgGeneral, ltInformation, "x", {}));

    TParams seen;
    freim->OnLog = [&](auto, auto, auto, const TParams& AParams) {
        // Copied, because the parameters are looked at after Log has returned.
        seen = AParams;
        return true;
    };
    // Format text and parameters travel apart: the handler gets 5 as an integer and not as
    // finished text.
    EXPECT_TRUE(freim->Log(lgUser, ltWarning, "%d", {5}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Integer(), 5);

    freim->OnLog = [](auto, auto, auto, const auto&) { return false; };
    EXPECT_FALSE(freim->Log(lgGeneral, ltError, "x", {}));

    // Log has to swallow what a handler throws and answer false, so that a broken log does not
    // break the operation that reports to it.
    freim->OnLog = [](auto, auto, auto, const auto&) -> bool { throw std::runtime_error("log down"); };
    EXPECT_FALSE(freim->Log(lgGeneral, ltError, "x", {}));

    // A handler that replaces itself while it runs.
    freim->OnLog = [&](auto, auto, auto, const auto&) {
        // This replaces the very function object that is running. Log must therefore keep it alive
        // until the call returns, for instance by calling a copy.
        freim->OnLog = nullptr;
        return true;
    };
    EXPECT_TRUE(freim->Log(lgGeneral, ltError, "x", {}));
    EXPECT_FALSE(freim->OnLog);
}

TEST(TAIFreim, QueryInterfaceAnswersIUnknownAndIAIFreimOnly)
{
    const auto freim = TAIFreim::Create(nullptr, 0);
    // The address of the IAIFreim part, which the queries below must give back whichever way they
    // go.
    IAIFreim* const asFreim = freim.get();

    const ComPtr<IUnknown> unknown = freim.As<IUnknown>();
    ASSERT_TRUE(unknown);
    const ComPtr<IAIFreim> viaInterface = freim.As<IAIFreim>();
    EXPECT_EQ(viaInterface.get(), asFreim);
    // Going through IUnknown first must lead to the same interface pointer as asking directly.
    EXPECT_EQ(unknown.As<IAIFreim>().get(), asFreim);
    // The holders are freim, unknown and viaInterface; the temporary made in the line above has
    // already let go.
    EXPECT_EQ(freim->RefCount(), 3u);

    // Starts non-null, pointing at itself, so that a refused query has to clear it.
    void* none = &none;
    EXPECT_EQ(freim->QueryInterface(IAISource::IID, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(freim->QueryInterface(IAIData::IID, &none), E_NOINTERFACE);
    // A refused query must not leave a reference behind.
    EXPECT_EQ(freim->RefCount(), 3u);
}

TEST(TAIFreim, SourceReferencesAreCounted)
{
    const ComPtr<TFakeSource> first(new TFakeSource);
    const ComPtr<TFakeSource> second(new TFakeSource);
    {
        const auto freim = TAIFreim::Create(first, 1);
        // The frame takes a counted reference of its own beside the test's.
        EXPECT_EQ(first->RefCount(), 2u);
        {
            ComPtr<IAISource> handedOut;
            EXPECT_EQ(freim->GetSource(handedOut.put()), S_OK);
            EXPECT_EQ(handedOut.get(), static_cast<IAISource*>(first.get()));
            // GetSource adds a reference for the receiver, which handedOut gives back at the end
            // of its block.
            EXPECT_EQ(first->RefCount(), 3u);
        }
        EXPECT_EQ(first->RefCount(), 2u);

        // Setting the source it already has must balance out: one reference taken, one released.
        EXPECT_EQ(freim->SetSource(first.get()), S_OK); // the same one again
        EXPECT_EQ(first->RefCount(), 2u);

        EXPECT_EQ(freim->SetSource(second.get()), S_OK);
        EXPECT_EQ(first->RefCount(), 1u);
        EXPECT_EQ(second->RefCount(), 2u);

        EXPECT_EQ(freim->SetSource(nullptr), S_OK);
        EXPECT_EQ(second->RefCount(), 1u);
        // A raw pointer without a reference of its own, so overwriting it with null loses no
        // count.
        IAISource* none = second.get();
        EXPECT_EQ(freim->GetSource(&none), S_OK);
        EXPECT_EQ(none, nullptr);

        // Gives the frame a source again, so that its end has something to release: the count goes
        // from 2 back to 1.
        ASSERT_EQ(freim->SetSource(second.get()), S_OK);
    }
    EXPECT_EQ(second->RefCount(), 1u); // the frame's end releases its source
}

TEST(TAIFreim, DataAndConnectsAreHandedOutCounted)
{
    const auto freim = TAIFreim::Create(nullptr, 1);
    // A non-null value that is never dereferenced. It only shows that GetData writes null when the
    // frame has no data, instead of leaving the caller's variable alone.
    IAIData* staleData = reinterpret_cast<IAIData*>(&staleData);
    EXPECT_EQ(freim->GetData(&staleData), S_OK);
    EXPECT_EQ(staleData, nullptr);
    IUnknown* staleConnects = reinterpret_cast<IUnknown*>(&staleConnects);
    EXPECT_EQ(freim->GetConnects(&staleConnects), S_OK);
    EXPECT_EQ(staleConnects, nullptr);

    const ComPtr<TFakeData> data(new TFakeData);
    freim->SetData(data);
    {
        ComPtr<IAIData> handedOut;
        EXPECT_EQ(freim->GetData(handedOut.put()), S_OK);
        EXPECT_EQ(handedOut.get(), static_cast<IAIData*>(data.get()));
        // The test's pointer, the frame and handedOut hold one reference each.
        EXPECT_EQ(data->RefCount(), 3u);
    }

    const ComPtr<TFakeUnknown> collection(new TFakeUnknown);
    bool destroyed = false;
    freim->SetConnects(std::make_unique<TFakeConnects>(destroyed, collection));
    ComPtr<IUnknown> connects;
    EXPECT_EQ(freim->GetConnects(connects.put()), S_OK);
    EXPECT_EQ(connects.get(), static_cast<IUnknown*>(collection.get()));
    EXPECT_EQ(collection->RefCount(), 3u); // ours, the collection's, the one handed out
}

TEST(TAIFreim, ValuesSetAndReadThroughTheInterface)
{
    const auto freim = TAIFreim::Create(nullptr, 1);
    WordBool done = wbFalse;
    TAIValuesExtra extra;
    // Nonzero bytes here must not disturb the call or the other values.
    extra.fill(0xAB);
    EXPECT_EQ(freim->SetValues(-5, 129, 46368.25, extra, &done), S_OK);
    EXPECT_EQ(done, wbTrue);

    std::u16string id;
    std::int64_t type = 0;
    TDateTime created = 0;
    EXPECT_EQ(freim->GetId(&id), S_OK);
    EXPECT_EQ(freim->GetType(&type), S_OK);
    EXPECT_EQ(freim->GetDateTimeCreate(&created), S_OK);
    EXPECT_EQ(id, u"-5");
    EXPECT_EQ(type, 129);
    // Exact comparison works, because 46368.25 has an exact binary form and is stored without
    // arithmetic.
    EXPECT_EQ(created, 46368.25);

    EXPECT_EQ(freim->SetType(255), S_OK);
    EXPECT_EQ(freim->SetDateTimeCreate(1.5), S_OK);
    EXPECT_EQ(freim->Type(), 255);
    EXPECT_EQ(freim->DateTimeCreate(), 1.5);
}

TEST(TAIFreim, MissingOutParametersAreRefused)
{
    const auto freim = TAIFreim::Create(nullptr, 1);
    EXPECT_EQ(freim->GetConnects(nullptr), E_POINTER);
    EXPECT_EQ(freim->GetData(nullptr), E_POINTER);
    EXPECT_EQ(freim->GetDateTimeCreate(nullptr), E_POINTER);
    EXPECT_EQ(freim->GetId(nullptr), E_POINTER);
    EXPECT_EQ(freim->GetType(nullptr), E_POINTER);
    EXPECT_EQ(freim->GetSource(nullptr), E_POINTER);
    // The values differ from the frame's 1, 0 and 0, so a write made before the pointer check
    // would show in the identifier.
    EXPECT_EQ(freim->SetValues(2, 2, 2, {}, nullptr), E_POINTER);
    EXPECT_EQ(freim->Id(), 1); // refused before anything changed
}

TEST(TAIFreim, AnErrorInsideAnOperationBecomesUnexpected)
{
    const auto freim = TAIFreim::Create(nullptr, 1);
    bool destroyed = false;
    // The third argument makes AsUnknown throw inside GetConnects.
    freim->SetConnects(std::make_unique<TFakeConnects>(destroyed, nullptr, true));
    IUnknown* connects = reinterpret_cast<IUnknown*>(&connects);
    // The exception must not cross the interface; the caller sees the status E_UNEXPECTED instead.
    EXPECT_EQ(freim->GetConnects(&connects), static_cast<HRESULT>(0x8000FFFFu));
    // The result is cleared on failure too, so a caller never releases a leftover value.
    EXPECT_EQ(connects, nullptr);
}

// Whatever is kept made from a frame (a task's record in the task file)
// holds while the frame's stamp stays: so every change of a field takes a
// new one, a value set again included, and reading takes none.
TEST(TAIFreim, EveryChangeOfAFieldTakesANewStamp)
{
    const ComPtr<TFakeSource> source(new TFakeSource);
    const ComPtr<TFakeData> data(new TFakeData);
    const TXmlRoot node = TVelkXmlNode1::Create();
    bool destroyed = false;
    WordBool flag = wbFalse;
    struct TCase {
        const char* Meaning;
        // Takes a TAITask and not the base frame, so that one table reaches the base fields, the
        // texts and the two date-times.
        std::function<void(TAITask&)> Change;
    };
    const TCase cases[] = {
        {"Name", [](TAITask& ATask) { ATask.SetName(u"n"); }},
        {"Title", [](TAITask& ATask) { ATask.SetTitle(u"t"); }},
        {"Description", [](TAITask& ATask) { ATask.SetDescription(u"d"); }},
        {"DateTimeStart", [](TAITask& ATask) { ATask.SetDateTimeStart(46000); }},
        {"DateTimeEnd", [](TAITask& ATask) { ATask.SetDateTimeEnd(46001); }},
        {"the same title again", [](TAITask& ATask) { ATask.SetTitle(ATask.Title()); }},
        {"Id", [](TAITask& ATask) { ATask.SetId(5); }},
        {"Type", [](TAITask& ATask) { ATask.SetType(3); }},
        {"DateTimeCreate", [](TAITask& ATask) { ATask.SetDateTimeCreate(1.5); }},
        {"SetValues", [&](TAITask& ATask) { ATask.SetValues(6, 4, 2.5, {}, &flag); }},
        {"Source", [&](TAITask& ATask) { ATask.SetSource(source.get()); }},
        {"Data", [&](TAITask& ATask) { ATask.SetData(data); }},
        {"Connects", [&](TAITask& ATask) { ATask.SetConnects(std::make_unique<TFakeConnects>(destroyed)); }},
        {"Clear", [](TAITask& ATask) { ATask.Clear(); }},
        {"Unload", [](TAITask& ATask) { ATask.Unload(); }},
        {"LoadFromXml", [&](TAITask& ATask) { ATask.LoadFromXml(node.get()); }},
    };
    // One task goes through the cases in order, so each change is measured against the stamp the
    // previous ones left.
    const ComPtr<TAITask> task = TAITask::Create(nullptr, 1);
    for (const TCase& c : cases) {
        const std::uint64_t before = task->ChangeStamp();
        c.Change(*task);
        // Greater, not merely different: stamps of one frame only go up.
        EXPECT_GT(task->ChangeStamp(), before) << c.Meaning;
    }

    const std::uint64_t stamp = task->ChangeStamp();
    std::u16string id;
    TDateTime created = 0;
    (void)task->GetText();
    (void)task->GetId(&id);
    (void)task->GetDateTimeCreate(&created);
    (void)task->SaveToXml(node.get());
    EXPECT_EQ(task->ChangeStamp(), stamp);
}

// Not even a frame made in the memory of a freed one, nor frames made on
// several threads at once.
TEST(TAIFreim, NoTwoFramesShareAStamp)
{
    constexpr int kThreads = 4, kFrames = 2000;
    // Sized before the threads start, so the references they capture stay valid.
    std::vector<std::vector<std::uint64_t>> stamps(kThreads);
    std::vector<std::thread> threads;
    for (std::vector<std::uint64_t>& own : stamps)
        threads.emplace_back([&own] {
            // Each task is freed at the end of its own statement, so the next may get the same
            // memory; a stamp made from the address would repeat. Each thread writes to its own
            // vector and needs no lock.
            for (int i = 0; i < kFrames; ++i) own.push_back(TAITask::Create(nullptr, 0)->ChangeStamp());
        });
    // The vectors are read only after the join, when no thread writes to them any more.
    for (std::thread& thread : threads) thread.join();
    std::set<std::uint64_t> distinct;
    for (const std::vector<std::uint64_t>& own : stamps) distinct.insert(own.begin(), own.end());
    // The set drops repeats: 4 threads with 2000 frames give 8000 entries, and one shared stamp
    // would leave 7999.
    EXPECT_EQ(distinct.size(), std::size_t{kThreads * kFrames});
    // Zero is never handed out, so it can be told apart from the stamp of a frame.
    EXPECT_EQ(distinct.count(0), 0u);
}

TEST(XmlElement, WrapsTheValueWithoutEscaping)
{
    // An empty value still gives both tags, not a shortened form.
    EXPECT_EQ(XmlElement(u"Name", u""), u"<Name></Name>");
    EXPECT_EQ(XmlElement(u"Title", u"a<b>c"), u"<Title>a<b>c</Title>");
    // An entity that is already there goes through as it stands; escaping would turn its ampersand
    // into a second entity.
    EXPECT_EQ(XmlElement(u"Описание", u"&amp; \"x\""), u"<Описание>&amp; \"x\"</Описание>");
}

} // namespace
