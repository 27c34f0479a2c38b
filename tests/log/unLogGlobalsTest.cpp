/*
 * Tests the log tree: entries, the documents that keep them and the container that passes messages
 * on to its documents. A message given to the container goes to each document in turn, while one
 * given to an entry is wrapped in a node command and sent to the document that owns the entry. A
 * recording document notes what arrives and gives a preset answer or throws. The later tests go
 * through the interfaces and the reference counts, where documents own entries but entries only
 * point back. The fixture pins clock, regional settings and code page, since the expected texts
 * depend on them.
 */
#include "log/unLogGlobals.h"

#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/RegionalSettings.h"

#include "SwallowedErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

struct TMessage {
    TLogGroupMessage Group;
    TLogTypeMessage Type;
    std::u16string Text; // formatted
};

// A document that records what reaches it and answers as told.
class TRecordingDocument : public TLogDocumentA {
public:
    static ComPtr<TRecordingDocument> Create(std::int32_t AAnswer = 1)
    {
        return ComPtr<TRecordingDocument>(new TRecordingDocument(AAnswer));
    }

    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override
    {
        // The message is recorded before the throw, so a raising document still shows that it was
        // reached.
        Messages.push_back({AGroup, AType, Format(AMsg, AParams)});
        if (Raise) throw std::runtime_error("document failed");
        return Answer;
    }
    void SetOnCommand(TVelkMessage AHandler) override
    {
        // The call is noted and still passed to the base class, because the forwarding test later
        // runs the stored handler through OnCommand.
        Calls.push_back("SetOnCommand");
        TLogDocumentA::SetOnCommand(std::move(AHandler));
    }
    bool LoadConfig() override { Calls.push_back("LoadConfig"); return true; }
    bool SaveConfig() override { Calls.push_back("SaveConfig"); return true; }
    std::int32_t Close() override { Calls.push_back("Close"); return 0; }
    std::int32_t Open() override { Calls.push_back("Open"); return 0; }
    void Show() override { Calls.push_back("Show"); }

    std::int32_t Answer;
    bool Raise = false;
    std::vector<TMessage> Messages;
    std::vector<std::string> Calls;

protected:
    explicit TRecordingDocument(std::int32_t AAnswer) : TLogDocumentA(lFile, nullptr, {}), Answer(AAnswer) {}
};

TDateTime Moment()
{
    // Day and month differ and the hour is past noon, so a swapped date order or a twelve-hour
    // clock would show in the expected stamp 05.03.2024 14:07:09.
    return EncodeDateTime({2024, 3, 5, 14, 7, 9, 0});
}

// Pinned clock, regional settings and code page for every test.
class LogTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
        SetClock([] { return Moment(); });
    }
    void TearDown() override
    {
        // The pinned clock and settings live outside the fixture object, so they have to be
        // released here or they would reach into later tests.
        SetClock({});
        UnpinFormatSettings();
    }

    // A container with documents answering AAnswers, held by the test.
    static ComPtr<TLogDocuments> Container(std::vector<TRecordingDocument*>& ADocuments,
                                           const std::vector<std::int32_t>& AAnswers)
    {
        ComPtr<TLogDocuments> logs = TLogDocuments::Create();
        for (std::int32_t answer : AAnswers) {
            ComPtr<TRecordingDocument> document = TRecordingDocument::Create(answer);
            // A raw pointer is enough, because the container holds its own reference to the
            // document. It is valid only as long as the container, or another reference, lives.
            ADocuments.push_back(document.get());
            // AddDocument answers the index of the new document: 0 for the first, 1 for the
            // second.
            EXPECT_EQ(logs->AddDocument(document), static_cast<std::int32_t>(ADocuments.size() - 1));
        }
        return logs;
    }
};

// Containers ---------------------------------------------------------------------------

TEST_F(LogTree, ContainerAnswersTheLastNonNegativeAnswer)
{
    struct TRow {
        const char* Meaning;
        std::vector<std::int32_t> Answers;
        std::int32_t Expected;
    };
    // The answer starts at -1 and each non-negative one replaces it. For {5, 0, -1} it becomes 5,
    // then 0, and the final -1 is ignored, which leaves 0.
    const TRow rows[] = {
        {"no documents", {}, -1},
        {"a refusal between two takers", {1, -1, 1}, 1},
        {"nobody takes it", {-1, -1}, -1},
        {"the last taker, not the largest answer", {5, 0, -1}, 0},
    };
    for (const TRow& row : rows) {
        std::vector<TRecordingDocument*> documents;
        ComPtr<TLogDocuments> logs = Container(documents, row.Answers);
        EXPECT_EQ(logs->LogW(lgGeneral, ltError, u"text %d", {4}), row.Expected) << row.Meaning;
        // For the container's narrow Log an answer of 0 counts as taken. The Log of an entry is
        // stricter and needs more than 0.
        EXPECT_EQ(logs->Log(lgGeneral, ltError, "text"), row.Expected >= 0) << row.Meaning;
        for (TRecordingDocument* document : documents) {
            // One message comes from LogW and one from Log, so both calls must go on past a
            // document that refuses.
            ASSERT_EQ(document->Messages.size(), 2u) << row.Meaning << ": every document is called";
            EXPECT_EQ(document->Messages[0].Text, u"text 4");
            EXPECT_EQ(document->Messages[0].Group, lgGeneral);
            EXPECT_EQ(document->Messages[0].Type, ltError);
        }
    }
}

TEST_F(LogTree, ContainerNarrowLogWidensWithTheCodePage)
{
    std::vector<TRecordingDocument*> documents;
    ComPtr<TLogDocuments> logs = Container(documents, {0});
    // The pattern is narrow and the parameter is wide; both must end up in one wide text. The
    // document's answer of 0 is enough for true.
    EXPECT_TRUE(logs->Log(lgUser, ltWarning, "\xEF\xF0\xE8\xE2\xE5\xF2 %s", {u"мир"})); // привет
    EXPECT_EQ(documents[0]->Messages.at(0).Text, u"привет мир");
}

TEST_F(LogTree, ContainerPassesOnFailuresOfItsDocuments)
{
    std::vector<TRecordingDocument*> documents;
    ComPtr<TLogDocuments> logs = Container(documents, {1, 1});
    // The container lets the exception through to its caller, unlike an entry, which turns it into
    // -1.
    documents[0]->Raise = true;
    EXPECT_THROW(logs->LogW(lgGeneral, ltError, u"x"), std::runtime_error);
}

TEST_F(LogTree, ContainerForwardsItsOperationsInOrder)
{
    std::vector<TRecordingDocument*> documents;
    ComPtr<TLogDocuments> logs = Container(documents, {1, 1});
    int commands = 0;
    logs->SetOnCommand([&](std::u16string_view) -> WordBool { ++commands; return wbTrue; });
    EXPECT_FALSE(logs->LoadConfig()) << "the container's own answer: no Config";
    EXPECT_FALSE(logs->SaveConfig());
    logs->Show();
    // The recording documents would answer 0 to both calls, so -1 can only come from the container
    // itself.
    EXPECT_EQ(logs->Close(), -1);
    EXPECT_EQ(logs->Open(), -1);
    for (TRecordingDocument* document : documents) {
        EXPECT_EQ(document->Calls, (std::vector<std::string>{"SetOnCommand", "LoadConfig", "SaveConfig", "Show"}))
            << "Close and Open are not passed on";
        ASSERT_TRUE(document->OnCommand());
        document->OnCommand()(u"cmd");
    }
    ASSERT_TRUE(logs->OnCommand());
    // Each document's handler ran once, 1 + 1 = 2. The container keeps the handler too, but it is
    // only checked for presence here.
    EXPECT_EQ(commands, 2);
}

TEST_F(LogTree, AddDocumentOfNoneIsRefused)
{
    ComPtr<TLogDocuments> logs = TLogDocuments::Create();
    // Indexes start at 0, so -1 cannot be taken for one. Nothing is stored that a later forwarded
    // call would have to step over.
    EXPECT_EQ(logs->AddDocument(nullptr), -1);
    EXPECT_EQ(logs->DocumentCount(), 0u);
}

// Entries ------------------------------------------------------------------------------

TEST_F(LogTree, AddNodeNumbersEntriesAndStampsTheirText)
{
    ComPtr<TLogDocumentA> document = TLogDocumentA::Create(lFile);
    // The last argument is the identifier, and 0 asks the document to number the entry itself.
    TLogNode* first = document->AddNode(ltError, u"первая", 0, 0);
    TLogNode* second = document->AddNode(ltError, u"second", 1, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Id(), 1);
    EXPECT_EQ(first->Text(), u"05.03.2024 14:07:09 первая");
    EXPECT_EQ(first->MessageType(), ltNone) << "AType is not stored";
    EXPECT_EQ(first->Group(), lgNone);
    EXPECT_EQ(first->Document(), document.get());
    EXPECT_EQ(second->Id(), 2);
    EXPECT_EQ(second->ParentId(), 1);
    EXPECT_EQ(document->AddNode(ltNone, u"x", 0, 42)->Id(), 42) << "a given identifier is kept";
    // Three entries were added, so the numbering stands at 4. The entry with the given identifier
    // 42 used up a number as well, but did not move the numbering to 43.
    EXPECT_EQ(document->NextId(), 4);
}

TEST_F(LogTree, AddNodeWritesTheLocaleTimeSeparator)
{
    TFormatSettings settings = HomeFormatSettings();
    // The colons in the stamp come from the regional settings and not from a fixed pattern, so
    // code that reads a stamp back cannot count on them.
    settings.TimeSeparator = u'-';
    PinFormatSettings(settings);
    ComPtr<TLogDocumentA> document = TLogDocumentA::Create(lFile);
    EXPECT_EQ(document->AddNode(ltNone, u"t", 0, 0)->Text(), u"05.03.2024 14-07-09 t");
}

TEST_F(LogTree, PlainDocumentKeepsNoEntries)
{
    ComPtr<TLogDocument> document = TLogDocument::Create(lWindow);
    // The plain document refuses by returning null, so a caller holding some TLogDocument must
    // check the result of AddNode before using it.
    EXPECT_EQ(document->AddNode(ltNone, u"x", 0, 0), nullptr);
    EXPECT_EQ(document->FindNode(0), nullptr);
    EXPECT_EQ(document->LogW(lgNone, ltNone, u"x"), -1);
    EXPECT_EQ(document->LogType(), lWindow);
}

TEST_F(LogTree, ContainerAddNodeGivesEveryDocumentItsIdentifier)
{
    std::vector<TRecordingDocument*> documents;
    ComPtr<TLogDocuments> logs = Container(documents, {1, 1});
    documents[1]->AddNode(ltNone, u"earlier", 0, 0); // the documents number differently on their own
    // No entry here has the identifier 3: the parent is stored as given, without a lookup. Had the
    // second document numbered its copy itself, the copy would have got 2 instead of 1.
    TLogNode* entry = logs->AddNode(ltInformation, u"x", 3, 0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Id(), 1);
    EXPECT_EQ(logs->NodeCount(), 1u);
    for (TRecordingDocument* document : documents) {
        // The new copy is the last node; in the second document the earlier entry comes before it.
        TLogNode* copy = document->NodeAt(document->NodeCount() - 1);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->Id(), 1);
        EXPECT_EQ(copy->ParentId(), 3);
        EXPECT_EQ(copy->Text(), entry->Text());
        EXPECT_EQ(copy->Document(), document);
    }
}

TEST_F(LogTree, FindNodeGivesTheEarliestEntryOrNone)
{
    ComPtr<TLogDocumentA> document = TLogDocumentA::Create(lFile);
    EXPECT_EQ(document->FindNode(1), nullptr) << "empty";
    TLogNode* first = document->AddNode(ltNone, u"a", 0, 5);
    // A given identifier is not checked for duplicates, so two entries can share 5, and FindNode
    // then settles on the one added first.
    document->AddNode(ltNone, u"b", 0, 5);
    EXPECT_EQ(document->FindNode(5), first);
    EXPECT_EQ(document->FindNode(6), nullptr);
}

TEST_F(LogTree, EntryLogsToItsDocumentAsANewNode)
{
    ComPtr<TRecordingDocument> document = TRecordingDocument::Create(3);
    TLogNode* entry = document->AddNode(ltNone, u"x", 0, 7);
    // The returned 3 is the document's answer, while the 3 in the recorded text comes from the
    // parameter. The entry formats first and then wraps the result, naming its own identifier 7 as
    // the parent of the new node.
    EXPECT_EQ(entry->LogW(lgUser, ltWarning, u"%d", {3}), 3);
    ASSERT_EQ(document->Messages.size(), 1u);
    EXPECT_EQ(document->Messages[0].Text, u"###<NewNode ParentNodeID=7>3</NewNode>");
    EXPECT_EQ(document->Messages[0].Group, lgUser);
    EXPECT_EQ(document->Messages[0].Type, ltWarning);

    EXPECT_TRUE(entry->Log(lgUser, ltWarning, "\xE4\xE0")); // да
    EXPECT_EQ(document->Messages.at(1).Text, u"###<NewNode ParentNodeID=7>да</NewNode>");
}

TEST_F(LogTree, EntryNarrowLogNeedsAnAnswerAboveZero)
{
    ComPtr<TRecordingDocument> document = TRecordingDocument::Create(0);
    TLogNode* entry = document->AddNode(ltNone, u"x", 0, 1);
    EXPECT_EQ(entry->LogW(lgNone, ltNone, u"m"), 0);
    // 0 is the boundary case: LogW hands it back unchanged, but Log takes it as a failure.
    EXPECT_FALSE(entry->Log(lgNone, ltNone, "m"));
}

TEST_F(LogTree, EntryThatCannotDeliverAnswersMinusOneAndNeverRaises)
{
    ComPtr<TLogNode> orphan = TLogNode::Create(nullptr, 0, "orphan", 1);
    EXPECT_EQ(orphan->LogW(lgNone, ltNone, u"m"), -1) << "no document";

    ComPtr<TRecordingDocument> document = TRecordingDocument::Create(1);
    TLogNode* entry = document->AddNode(ltNone, u"x", 0, 1);
    // The entry formats before it contacts the document, so a parameter that does not fit the
    // pattern ends the call with nothing recorded.
    EXPECT_EQ(entry->LogW(lgNone, ltNone, u"%d", {u"not a number"}), -1) << "bad format";
    EXPECT_TRUE(document->Messages.empty()) << "nothing is sent for a bad format";

    // The collector is created only now, so the two errors expected below are those of the failing
    // LogW and the failing Log.
    const TSwallowedErrors errors;
    document->Raise = true;
    EXPECT_EQ(entry->LogW(lgNone, ltNone, u"m"), -1) << "failing document";
    EXPECT_FALSE(entry->Log(lgNone, ltNone, "m"));
    EXPECT_EQ(errors.Seen(), (std::vector<std::string>{"document failed", "document failed"}));
}

TEST_F(LogTree, DocumentNarrowLogGoesToItsHandler)
{
    ComPtr<TLogDocument> document = TLogDocument::Create(lProgram);
    EXPECT_FALSE(document->Log(lgNone, ltNone, "m")) << "no handler";
    std::string seen;
    // The narrow Log of a document hands its text to OnAddToLog still narrow, and the handler's
    // result becomes the answer. Without a handler the answer is false.
    document->OnAddToLog = [&](TLogGroupMessage, TLogTypeMessage, std::string_view AStrMsg, const TParams&) {
        seen = AStrMsg;
        return true;
    };
    EXPECT_TRUE(document->Log(lgNone, ltNone, "m"));
    EXPECT_EQ(seen, "m");
    document->OnAddToLog = [](TLogGroupMessage, TLogTypeMessage, std::string_view, const TParams&) -> bool {
        throw std::runtime_error("handler failed");
    };
    // An exception from the handler does not reach the caller: it is noted as swallowed and Log
    // answers false.
    const TSwallowedErrors errors;
    EXPECT_FALSE(document->Log(lgNone, ltNone, "m"));
    EXPECT_EQ(errors.Seen(), std::vector<std::string>{"handler failed"});
}

TEST_F(LogTree, DocumentConfigDecidesLoadAndSave)
{
    ComPtr<TLogDocument> document = TLogDocument::Create(lFile);
    EXPECT_FALSE(document->LoadConfig());
    // A default configuration object is enough: without one both calls fail, with one both
    // succeed.
    document->SetConfig(std::make_shared<TConfigLogDocument>());
    EXPECT_TRUE(document->LoadConfig());
    EXPECT_TRUE(document->SaveConfig());
}

// ILogNode -----------------------------------------------------------------------------

TEST_F(LogTree, FlagSettersKeepTheFieldForUnknownFlags)
{
    ComPtr<TLogNode> node = TLogNode::Create(nullptr, 0, "n", 1);
    ILogNode* intf = node.get();
    // No getter below is expected to give -5, so a first call that writes nothing would be
    // noticed.
    std::int32_t flag = -5;

    EXPECT_EQ(intf->SetType(4), S_OK);
    EXPECT_EQ(node->MessageType(), ltInformation);
    // 8 matches no type. The setter still answers S_OK and keeps the old value, so a caller learns
    // of the refusal only by reading the flag back.
    EXPECT_EQ(intf->SetType(8), S_OK);
    EXPECT_EQ(node->MessageType(), ltInformation);
    EXPECT_EQ(intf->GetType(&flag), S_OK);
    EXPECT_EQ(flag, 4);

    EXPECT_EQ(intf->SetGroup(256), S_OK);
    EXPECT_EQ(intf->SetGroup(3), S_OK);
    EXPECT_EQ(intf->GetGroup(&flag), S_OK);
    EXPECT_EQ(flag, 256);
    EXPECT_EQ(node->Group(), lgUser);

    EXPECT_EQ(intf->GetMark(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(intf->SetMark(2), S_OK);
    // The interface speaks in flags and the class in marks: flag 2 belongs to mark 4, and GetMark
    // turns it back into 2.
    EXPECT_EQ(node->Mark(), 4);
    EXPECT_EQ(intf->SetMark(64), S_OK);
    EXPECT_EQ(intf->GetMark(&flag), S_OK);
    EXPECT_EQ(flag, 2);
}

TEST_F(LogTree, PlainValuesTravelThroughTheInterface)
{
    // Create takes narrow text, which is widened with the code page the fixture has set.
    ComPtr<TLogNode> node = TLogNode::Create(nullptr, 2, "\xE4\xE0", 1); // да
    ILogNode* intf = node.get();
    std::int32_t value = 0;
    std::u16string text;
    EXPECT_EQ(intf->GetText(&text), S_OK);
    EXPECT_EQ(text, u"да");
    EXPECT_EQ(intf->GetParentId(&value), S_OK);
    EXPECT_EQ(value, 2);
    // Identifiers are plain numbers here: a negative one is accepted, and the parent 11 set next
    // needs no existing entry.
    EXPECT_EQ(intf->SetId(-9), S_OK);
    EXPECT_EQ(intf->SetParentId(11), S_OK);
    EXPECT_EQ(intf->SetText(u"новый"), S_OK);
    EXPECT_EQ(intf->GetId(&value), S_OK);
    EXPECT_EQ(value, -9);
    EXPECT_EQ(node->ParentId(), 11);
    EXPECT_EQ(node->Text(), u"новый");
}

TEST_F(LogTree, MissingOutParametersAreReported)
{
    ComPtr<TLogNode> node = TLogNode::Create(nullptr, 0, "n", 1);
    EXPECT_EQ(node->GetId(nullptr), E_POINTER);
    EXPECT_EQ(node->GetText(nullptr), E_POINTER);
    // This node has no document either, so the missing pointer must be noticed before the empty
    // answer could be given as a success.
    EXPECT_EQ(node->GetDocument(nullptr), E_POINTER);
}

TEST_F(LogTree, GetDocumentHandsOutACountedReference)
{
    ComPtr<TLogDocumentA> document = TLogDocumentA::Create(lFile);
    ILogNode* entry = document->AddNode(ltNone, u"x", 0, 0);
    ComPtr<ILogDocument> found;
    ASSERT_EQ(entry->GetDocument(found.put()), S_OK);
    EXPECT_EQ(found.get(), static_cast<ILogDocument*>(document.get()));
    // The two counts are the variable document and found. The entry's own pointer to its document
    // is not counted; if it were, document and entry would keep each other alive.
    EXPECT_EQ(document->RefCount(), 2u);

    ComPtr<ILogDocument> none;
    ComPtr<TLogNode> orphan = TLogNode::Create(nullptr, 0, "orphan", 1);
    // Having no document is a success with a null pointer, so callers must test the pointer and
    // not only the result.
    EXPECT_EQ(orphan->GetDocument(none.put()), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(LogTree, DocumentAnswersBothInterfacesWithOneIdentity)
{
    ComPtr<TLogDocumentA> document = TLogDocumentA::Create(lFile);
    ComPtr<ILogNode> asNode = document.As<ILogNode>();
    ComPtr<ILogDocument> asDocument = document.As<ILogDocument>();
    ASSERT_TRUE(asNode && asDocument);
    ComPtr<IUnknown> fromNode = asNode.As<IUnknown>();
    ComPtr<IUnknown> fromDocument = asDocument.As<IUnknown>();
    // The two interfaces may have different addresses within one object. COM compares objects by
    // their IUnknown pointer, so both routes must lead to the same one.
    EXPECT_EQ(fromNode.get(), fromDocument.get());
    // One count each for document, asNode, asDocument, fromNode and fromDocument.
    EXPECT_EQ(document->RefCount(), 5u);

    ComPtr<TLogNode> entry = TLogNode::Create(nullptr, 0, "n", 1);
    EXPECT_FALSE(entry.As<ILogDocument>()) << "an entry is not a document";
}

// Lifetime -----------------------------------------------------------------------------

TEST_F(LogTree, CreateHandsBackTheOnlyCountSoDroppingItEndsTheObject)
{
    // Each result is converted to ComPtr<TLogNode> on return; the count of 1 below also shows that
    // the conversion leaves no extra reference behind.
    const std::function<ComPtr<TLogNode>()> creators[] = {
        [] { return TLogNode::Create(nullptr, 0, "n", 1); },
        [] { return TLogDocument::Create(lWindow); },
        [] { return TLogDocumentA::Create(lFile); },
        [] { return TLogDocuments::Create(); },
    };
    for (const auto& create : creators) EXPECT_EQ(create()->RefCount(), 1u);

    // The document is dropped at the end of the statement: its entry is left alone.
    const ComPtr<TLogNode> entry = TLogDocumentA::Create(lFile)->AddNode(ltNone, u"x", 0, 0);
    // The entry survives through its own reference. The document must clear the entry's pointer to
    // it while being destroyed, or this would read a dangling address.
    EXPECT_EQ(entry->Document(), nullptr);
    EXPECT_EQ(entry->RefCount(), 1u);
}

TEST_F(LogTree, EntryOutlivingItsDocumentNoLongerReachesIt)
{
    ComPtr<TRecordingDocument> document = TRecordingDocument::Create(1);
    // The ComPtr adds a count to an entry the document owns. Without it the reset below would
    // destroy the entry along with the document.
    ComPtr<TLogNode> entry(document->AddNode(ltNone, u"x", 0, 1));
    document.reset();

    EXPECT_EQ(entry->Document(), nullptr);
    // With its pointer cleared the entry behaves like one made without a document.
    EXPECT_EQ(entry->LogW(lgNone, ltNone, u"m"), -1);
    ComPtr<ILogDocument> none;
    EXPECT_EQ(entry->GetDocument(none.put()), S_OK);
    EXPECT_FALSE(none);
    EXPECT_EQ(entry->RefCount(), 1u);
}

TEST_F(LogTree, DocumentOutlivingItsContainerStaysUsable)
{
    ComPtr<TLogDocuments> logs = TLogDocuments::Create();
    ComPtr<TRecordingDocument> kept = TRecordingDocument::Create(1);
    logs->AddDocument(kept);
    // Only the container holds this second document, so it has no owner left once the container
    // goes.
    logs->AddDocument(TRecordingDocument::Create(1));
    logs->AddNode(ltNone, u"x", 0, 0);
    EXPECT_EQ(kept->RefCount(), 2u);

    logs.reset(); // releases its documents once; the other one goes with it
    EXPECT_EQ(kept->RefCount(), 1u);
    EXPECT_EQ(kept->LogW(lgNone, ltNone, u"m"), 1);
    // The entry came from the container's AddNode, but the document's copy is its own and stays
    // after the container is gone.
    EXPECT_EQ(kept->NodeCount(), 1u);
}

TEST_F(LogTree, InterfaceReferenceKeepsADocumentAlivePastItsOwner)
{
    ComPtr<TLogDocumentA> document = TLogDocumentA::Create(lFile);
    // This raw pointer holds no count, so it is usable only while something keeps the document
    // alive; after the reset that is handle alone.
    ILogNode* entry = document->AddNode(ltNone, u"x", 0, 0);
    ComPtr<ILogDocument> handle;
    ASSERT_EQ(entry->GetDocument(handle.put()), S_OK);
    document.reset();

    std::u16string text;
    EXPECT_EQ(entry->GetText(&text), S_OK) << "the entry lives as long as its document";
    EXPECT_EQ(text, u"05.03.2024 14:07:09 x");
}

} // namespace
