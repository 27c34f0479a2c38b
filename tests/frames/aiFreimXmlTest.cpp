// The frames' XML form: the children a frame writes, their order, what a load
// clears and keeps, and a task's round trip through the element text.
#include "frames/Velk_AI_List.h"
#include "frames/aiTask.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"
#include "xml/XmlNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Saves frames into in-memory XML nodes, loads them back and compares names, order, texts and
// fields. SampleTask gives a fully set task, SaveToXml fills a node, ChildNames and ChildText look
// at the node, and LoadFromXml takes it back into the same frame or another one. Most tests hand
// the node over directly; the round-trip test goes through serialized text. The FreimXml fixture
// pins the format settings around each test, and TRecordingConnects stands in for a frame's
// collection to log what it is asked to do.
std::vector<std::u16string> ChildNames(const TVelkXmlNode1& ANode)
{
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < ANode.ChildCount(); ++i)
        names.emplace_back(ANode.Nodes().GetNode(static_cast<std::int64_t>(i))->Name());
    return names;
}

// An absent child gives "<missing>", so a comparison can tell it from a child that is there with
// empty text.
std::u16string ChildText(TVelkXmlNode1& ANode, std::u16string_view AName)
{
    const TVelkXmlNode1* child = ANode.FindChild(AName);
    return child ? std::u16string(child->Text()) : u"<missing>";
}

ComPtr<TAITask> SampleTask()
{
    // The id does not fit in 32 bits: cut to them, 5000000000 would come back as 705032704.
    ComPtr<TAITask> task = TAITask::Create(nullptr, 5000000000);
    task->SetType(12);
    task->SetDateTimeCreate(EncodeDateTime({2026, 12, 1, 8, 0, 0, 0}));
    task->SetName(u"n");
    // The title holds < and >, the description below holds &, and both mix in Cyrillic: the
    // characters that must be escaped, or encoded, to survive as XML text.
    task->SetTitle(u"Заголовок <b>");
    task->SetDescription(u"опис & ание");
    // Start and end lie one hour apart, so a mix-up of the two shows in a comparison.
    task->SetDateTimeStart(EncodeDateTime({2026, 12, 14, 7, 21, 11, 0}));
    task->SetDateTimeEnd(EncodeDateTime({2026, 12, 14, 8, 21, 11, 0}));
    return task;
}

// Records what the frame hands its collection.
class TRecordingConnects : public TAIConnects {
public:
    // Keeps a reference to the caller's vector, not a copy. The log thus survives the frame
    // destroying this object, but the vector must outlive the frame that owns it.
    explicit TRecordingConnects(std::vector<std::u16string>& ACalls) : FCalls(ACalls) {}
    ComPtr<IUnknown> AsUnknown() override { return nullptr; }
    bool LoadFromXml(TVelkXmlNode1* ANode) override
    {
        FCalls.push_back(u"load " + std::u16string(ANode->Name()));
        return true;
    }
    bool SaveToXml(TVelkXmlNode1* ANode) override
    {
        // Logging the node's name shows which node the frame passed: its Connects child or its own
        // node.
        FCalls.push_back(u"save " + std::u16string(ANode->Name()));
        WordBool ok;
        ANode->WriteString(u"Link", u"7", ok);
        return true;
    }

private:
    std::vector<std::u16string>& FCalls;
};

// TearDown unpins the settings even when a failed ASSERT leaves the test body early, so they do
// not leak into the next test.
class FreimXml : public ::testing::Test {
protected:
    void SetUp() override { PinFormatSettings(HomeFormatSettings()); }
    void TearDown() override { UnpinFormatSettings(); }
};

} // namespace

// A successful load clears fields, so the check for a null node has to come before the clearing;
// otherwise the id would be 0 here.
TEST_F(FreimXml, NoNodeGivesFalseAndChangesNothing)
{
    ComPtr<TAITask> task = SampleTask();
    EXPECT_FALSE(task->SaveToXml(nullptr));
    EXPECT_FALSE(task->LoadFromXml(nullptr));
    EXPECT_EQ(task->Id(), 5000000000);
    EXPECT_EQ(task->Title(), u"Заголовок <b>");
}

TEST_F(FreimXml, ATaskWritesItsChildrenInTheDesignedOrder)
{
    const TXmlRoot node = TVelkXmlNode1::Create();
    ASSERT_TRUE(SampleTask()->SaveToXml(node.get()));
    // The whole vector is compared, so a missing, extra or swapped child fails. The frame's four
    // children come first, then the named frame's three, then the task's two, with DateTimeEnd
    // before DateTimeStart.
    EXPECT_EQ(ChildNames(*node), (std::vector<std::u16string>{u"Id", u"DateTimeCreate", u"Type", u"Connects",
                                                              u"Description", u"Name", u"Title", u"DateTimeEnd",
                                                              u"DateTimeStart"}));
    EXPECT_EQ(ChildText(*node, u"Id"), u"5000000000");
    EXPECT_EQ(ChildText(*node, u"Type"), u"12");
    EXPECT_EQ(ChildText(*node, u"Title"), u"Заголовок <b>");
    // SampleTask sets no collection, yet the Connects child is written, with neither children nor
    // text.
    EXPECT_EQ(node->FindChild(u"Connects")->ChildCount(), 0u);
    EXPECT_TRUE(node->FindChild(u"Connects")->Text().empty());
}

TEST_F(FreimXml, PlainAndNamedFramesWriteOnlyTheirOwnChildren)
{
    const TXmlRoot plain = TVelkXmlNode1::Create();
    // A negative id keeps its sign in the text.
    ASSERT_TRUE(TAIFreim::Create(nullptr, -3)->SaveToXml(plain.get()));
    EXPECT_EQ(ChildNames(*plain), (std::vector<std::u16string>{u"Id", u"DateTimeCreate", u"Type", u"Connects"}));
    EXPECT_EQ(ChildText(*plain, u"Id"), u"-3");

    const TXmlRoot named = TVelkXmlNode1::Create();
    ASSERT_TRUE(TAIFreimNamed::Create(nullptr, 1)->SaveToXml(named.get()));
    EXPECT_EQ(ChildNames(*named), (std::vector<std::u16string>{u"Id", u"DateTimeCreate", u"Type", u"Connects",
                                                               u"Description", u"Name", u"Title"}));
}

TEST_F(FreimXml, SavingTwiceReplacesTheValuesInPlace)
{
    const TXmlRoot node = TVelkXmlNode1::Create();
    ComPtr<TAITask> task = SampleTask();
    ASSERT_TRUE(task->SaveToXml(node.get()));
    task->SetTitle(u"second");
    task->SetId(9);
    ASSERT_TRUE(task->SaveToXml(node.get()));
    // Nine is 4 frame, 3 named and 2 task children. A save that appended instead of replacing
    // would leave 18.
    EXPECT_EQ(node->ChildCount(), 9u);
    EXPECT_EQ(ChildText(*node, u"Title"), u"second");
    EXPECT_EQ(ChildText(*node, u"Id"), u"9");
}

TEST_F(FreimXml, ATaskRoundTripsThroughTheElementText)
{
    const TXmlRoot saved = TVelkXmlNode1::Create();
    ASSERT_EQ(saved->SetName(u"Task"), S_OK);
    const ComPtr<TAITask> original = SampleTask();
    ASSERT_TRUE(original->SaveToXml(saved.get()));

    const TXmlRoot read = TVelkXmlNode1::Create();
    // The tree is turned into text and parsed into a second one, so the escaping of the title's
    // <b> and the description's & is tested in both directions.
    ASSERT_EQ(read->SetXml(saved->BuildXml()), S_OK);
    // The copy starts with id 0 and nothing else set, so the equalities below can come only from
    // the load.
    ComPtr<TAITask> copy = TAITask::Create(nullptr, 0);
    ASSERT_TRUE(copy->LoadFromXml(read.get()));
    EXPECT_EQ(copy->Id(), original->Id());
    EXPECT_EQ(copy->Type(), original->Type());
    // The float text keeps 15 significant digits: exact to the millisecond.
    EXPECT_EQ(DecodeDateTime(copy->DateTimeCreate()), DecodeDateTime(original->DateTimeCreate()));
    EXPECT_EQ(copy->Name(), original->Name());
    EXPECT_EQ(copy->Title(), original->Title());
    EXPECT_EQ(copy->Description(), original->Description());
    // Dates are compared by their decoded parts, not as raw doubles. A day number of this time has
    // five digits before the point, which leaves ten after it in the text: a step of about 9
    // microseconds, too coarse for bitwise equality but enough for milliseconds.
    EXPECT_EQ(DecodeDateTime(copy->DateTimeStart()), DecodeDateTime(original->DateTimeStart()));
    EXPECT_EQ(DecodeDateTime(copy->DateTimeEnd()), DecodeDateTime(original->DateTimeEnd()));
}

TEST_F(FreimXml, LoadingClearsTheFrameFieldsAndKeepsMissingTexts)
{
    const TXmlRoot node = TVelkXmlNode1::Create();
    WordBool ok;
    // Only Title is in the node. Id, type and creation date are set to non-zero values below, so
    // the zeros after the load prove a clearing.
    node->WriteString(u"Title", u"from xml", ok);
    ComPtr<TAIFreimNamed> named = TAIFreimNamed::Create(nullptr, 42);
    named->SetType(3);
    named->SetDateTimeCreate(100.5);
    named->SetName(u"kept");
    ASSERT_TRUE(named->Load());

    ASSERT_TRUE(named->LoadFromXml(node.get()));
    EXPECT_EQ(named->Id(), 0);
    EXPECT_EQ(named->Type(), 0);
    EXPECT_EQ(named->DateTimeCreate(), 0.0);
    EXPECT_FALSE(named->Loaded());
    // Texts follow another rule than the frame fields: one missing from the node stays. A frame
    // that is loaded again can therefore hold a mix of old and new texts.
    EXPECT_EQ(named->Name(), u"kept");
    EXPECT_EQ(named->Title(), u"from xml");
    EXPECT_TRUE(node->HasChild(u"Connects")); // added by the load
}

TEST_F(FreimXml, LoadingATaskKeepsMissingDateTimes)
{
    const TXmlRoot node = TVelkXmlNode1::Create();
    WordBool ok;
    // A quarter of a day is exact in binary and short as text, so this value can be compared with
    // plain equality after its trip.
    node->WriteDateTime(u"DateTimeEnd", 46000.25, ok);
    ComPtr<TAITask> task = SampleTask();
    const TDateTime start = task->DateTimeStart();
    ASSERT_TRUE(task->LoadFromXml(node.get()));
    EXPECT_EQ(task->DateTimeEnd(), 46000.25);
    EXPECT_EQ(task->DateTimeStart(), start);
}

TEST_F(FreimXml, ListsLoadOnlyTheirFrameFields)
{
    const TXmlRoot node = TVelkXmlNode1::Create();
    WordBool ok;
    node->WriteLargeInt(u"Id", 77, ok);

    ComPtr<TAIList> list = TAIList::Create(nullptr, 1);
    list->Add(TAIFreim::Create(nullptr, 2));
    ASSERT_TRUE(list->LoadFromXml(node.get()));
    // The two list types differ here: loading empties a TAIList, while the TAITaskList below keeps
    // its task. Both take the id 77 from the node.
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Id(), 77);

    ComPtr<TAITaskList> tasks = TAITaskList::Create(nullptr, 1);
    tasks->Add(SampleTask());
    ASSERT_TRUE(tasks->LoadFromXml(node.get()));
    EXPECT_EQ(tasks->Count(), 1);
    EXPECT_EQ(tasks->Id(), 77);
}

TEST_F(FreimXml, TheConnectsCollectionGetsItsOwnChild)
{
    std::vector<std::u16string> calls;
    ComPtr<TAIFreim> frame = TAIFreim::Create(nullptr, 1);
    // The frame takes ownership of the collection; the test keeps only the log.
    frame->SetConnects(std::make_unique<TRecordingConnects>(calls));
    const TXmlRoot node = TVelkXmlNode1::Create();
    ASSERT_TRUE(frame->SaveToXml(node.get()));
    // Link is found under Connects, so what the collection writes does not land among the frame's
    // own children.
    EXPECT_EQ(ChildText(*node->FindChild(u"Connects"), u"Link"), u"7");

    // Loading clears the frame, which destroys its collection: nothing loads it.
    ASSERT_TRUE(frame->LoadFromXml(node.get()));
    EXPECT_EQ(calls, (std::vector<std::u16string>{u"save Connects"}));
    // After a load the frame has no collection, and a pointer taken from Connects() earlier would
    // dangle.
    EXPECT_EQ(frame->Connects(), nullptr);
}
