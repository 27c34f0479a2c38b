// The element tree: attributes, children, interface statuses and the resets of
// out parameters, the log target, and node lifetime under counted references.
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A node that counts its destructions, so lifetime is seen, not inferred.
class TCountedNode : public TVelkXmlNode1 {
public:
    TCountedNode() : TVelkXmlNode1(nullptr) { ++Alive; }
    ~TCountedNode() override { --Alive; }
    // Shared by all counted nodes in the process, so a value left by one test would carry into the
    // next unless it is set back.
    static inline int Alive = 0;
};

// Gives each test its own unnamed root and checks afterwards that ending that root also ended the
// counted nodes. References held in local variables of the test body are already gone when
// TearDown runs, so a count above zero means a reference was not given back.
class XmlNode : public testing::Test {
protected:
    // Without this, one test that left nodes behind would make the tests after it fail too.
    void SetUp() override { TCountedNode::Alive = 0; }
    void TearDown() override
    {
        // The tree has to end before the count is read, because nodes still listed under the root
        // hold it above zero.
        FRoot.reset();
        EXPECT_EQ(TCountedNode::Alive, 0) << "a node outlived every reference";
    }

    // Created without a log target; LogForwardsToTheTargetsHandler relies on that when it expects
    // Log on this root to return false.
    TXmlRoot FRoot = TVelkXmlNode1::Create();
};

// The count starts at -1, which no list size can be, so a GetCount that succeeded without writing
// its result would be noticed. XmlCheck turns a failing status into an EXmlError, so a caller gets
// a real count or an exception.
std::int32_t Count(IVelkXmlCollection* AList)
{
    std::int32_t count = -1;
    XmlCheck(AList->GetCount(count));
    return count;
}

// The result is a counted reference to the list, and it keeps the node that owns the list in
// memory as well; ListReferenceKeepsItsNodeAlive shows this.
ComPtr<IVelkXmlCollection> ChildList(IVelkXmlNode1* ANode)
{
    ComPtr<IVelkXmlCollection> list;
    XmlCheck(ANode->GetChildNodes(list));
    return list;
}

std::u16string NameOf(IVelkXmlNode1* ANode)
{
    std::u16string name;
    XmlCheck(ANode->GetName(name));
    return name;
}

// ---- attributes ------------------------------------------------------------------

TEST_F(XmlNode, AttributeReplacedExactlyButReadIgnoringCase)
{
    // Writing compares names exactly: "Id" is stored, "id" becomes a second attribute, and the
    // third call replaces the value of "Id" from 1 to 3 in its old position. The empty name
    // reports success but stores nothing, which leaves two attributes.
    XmlCheck(FRoot->SetAttribute(u"Id", u"1"));
    XmlCheck(FRoot->SetAttribute(u"id", u"2"));
    XmlCheck(FRoot->SetAttribute(u"Id", u"3"));
    XmlCheck(FRoot->SetAttribute(u"", u"ignored"));
    std::int32_t count = 0;
    XmlCheck(FRoot->GetAttributeCount(count));
    EXPECT_EQ(count, 2);
    std::u16string value;
    // "ID" equals neither stored name exactly, so the search ignoring case stops at the first
    // match in order, which is "Id" with the value 3.
    XmlCheck(FRoot->GetAttribute(u"ID", value));
    EXPECT_EQ(Show(value), "3");
    XmlCheck(FRoot->GetAttribute(u"iD", value));
    EXPECT_EQ(Show(value), "3") << "the earlier of the two names wins";
}

TEST_F(XmlNode, AttributeCaseFoldingCoversCyrillic)
{
    XmlCheck(FRoot->SetAttribute(u"Имя", u"Звонок"));
    std::u16string value;
    XmlCheck(FRoot->GetAttribute(u"ИМЯ", value));
    EXPECT_EQ(Show(value), Show(u"Звонок"));
    // A mere prefix of the stored name must not match. The value found by the previous call is
    // still in the variable, so the empty result also shows that a miss clears it.
    XmlCheck(FRoot->GetAttribute(u"ИМ", value));
    EXPECT_EQ(Show(value), "");
}

TEST_F(XmlNode, AttributeByIndex)
{
    XmlCheck(FRoot->SetAttribute(u"a", u"1"));
    XmlCheck(FRoot->SetAttribute(u"b", u"2"));
    struct {
        std::int32_t Index;
        const char* Name;
        // With two attributes the valid indexes are 0 and 1. Index 2 is the first past the end,
        // and the negative ones must not wrap round to a valid position; all of them report
        // success with empty strings.
        const char* Value;
    } const cases[] = {{0, "a", "1"}, {1, "b", "2"}, {2, "", ""}, {-1, "", ""}, {INT32_MIN, "", ""}};
    for (const auto& c : cases) {
        // Filled beforehand so that a call which leaves its out parameter untouched for a bad
        // index is caught.
        std::u16string name = u"stale", value = u"stale";
        EXPECT_EQ(FRoot->GetAttributeName(c.Index, name), S_OK);
        EXPECT_EQ(FRoot->GetAttributeValue(c.Index, value), S_OK);
        EXPECT_EQ(Show(name), c.Name) << c.Index;
        EXPECT_EQ(Show(value), c.Value) << c.Index;
    }
}

// ---- children --------------------------------------------------------------------

TEST_F(XmlNode, LookupByNameIsExactAndFirst)
{
    TVelkXmlNode1* first = FRoot->AddChild(u"Item");
    TVelkXmlNode1* second = FRoot->AddChild(u"Item");
    // Differs from the first two children in case alone, so it must be counted and found as a
    // separate name.
    FRoot->AddChild(u"item");
    EXPECT_EQ(FRoot->FindChild(u"Item"), first);
    EXPECT_EQ(FRoot->ChildByName(u"Item"), first);
    EXPECT_NE(FRoot->FindChild(u"item"), second);
    EXPECT_EQ(FRoot->FindChild(u"ITEM"), nullptr);
    EXPECT_FALSE(FRoot->HasChild(u"Other"));
    EXPECT_EQ(FRoot->ChildCount(), 3u);
}

TEST_F(XmlNode, EmptyNameFindsNothingButAddChildTakesIt)
{
    EXPECT_EQ(FRoot->FindChild(u""), nullptr);
    // ChildByName normally creates what it does not find. An empty name is the exception: it
    // returns null and adds no child, while AddChild below accepts the same name.
    EXPECT_EQ(FRoot->ChildByName(u""), nullptr);
    EXPECT_EQ(FRoot->ChildCount(), 0u);
    TVelkXmlNode1* nameless = FRoot->AddChild(u"");
    EXPECT_EQ(FRoot->ChildCount(), 1u);
    EXPECT_EQ(FRoot->FindChild(u""), nullptr);
    EXPECT_EQ(Show(nameless->Name()), "");
}

TEST_F(XmlNode, ChildByNameCreatesOnce)
{
    // The first call finds nothing and creates the child; the second must return that same pointer
    // instead of adding a twin.
    TVelkXmlNode1* connects = FRoot->ChildByName(u"Connects");
    EXPECT_EQ(FRoot->ChildByName(u"Connects"), connects);
    EXPECT_EQ(FRoot->ChildCount(), 1u);
}

TEST_F(XmlNode, ClearEmptiesButKeepsTheNodeUsable)
{
    XmlCheck(FRoot->SetName(u"a"));
    XmlCheck(FRoot->SetText(u"t"));
    XmlCheck(FRoot->SetAttribute(u"x", u"1"));
    FRoot->AddChild(u"b")->AddChild(u"c");
    // Taken before Clear so that the test can tell whether the list object survives it. A Clear
    // that swapped in a new list would leave this reference without the child added later.
    ComPtr<IVelkXmlCollection> list = ChildList(FRoot.get());
    EXPECT_EQ(FRoot->Clear(), S_OK);
    std::int32_t count = -1;
    XmlCheck(FRoot->GetAttributeCount(count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Count(list.get()), 0);
    EXPECT_EQ(Show(FRoot->BuildXml()), "<a>t</a>") << "name and text stay";
    FRoot->AddChild(u"d");
    EXPECT_EQ(Count(list.get()), 1) << "the same list object serves on";
}

TEST_F(XmlNode, GetItemAndRemove)
{
    FRoot->AddChild(u"a");
    FRoot->AddChild(u"b");
    FRoot->AddChild(u"c");
    ComPtr<IVelkXmlCollection> list = ChildList(FRoot.get());
    ComPtr<IVelkXmlNode1> b;
    // Indexes start at 0, so 1 is the middle child. The reference taken here is what keeps the
    // node alive once the list lets go of it.
    XmlCheck(list->GetItem(1, b));
    ASSERT_TRUE(b);
    EXPECT_EQ(Show(NameOf(b.get())), "b");

    WordBool found = wbFalse;
    EXPECT_EQ(list->Remove(b.get(), found), S_OK);
    EXPECT_EQ(found, wbTrue);
    EXPECT_EQ(Show(FRoot->ChildrenXml()), "<a /><c />");
    // Removing a node that is no longer listed, or null, is not an error: the status stays S_OK
    // and the answer is given through the flag alone.
    EXPECT_EQ(list->Remove(b.get(), found), S_OK);
    EXPECT_EQ(found, wbFalse);
    EXPECT_EQ(list->Remove(nullptr, found), S_OK);
    EXPECT_EQ(found, wbFalse);
    EXPECT_EQ(Show(NameOf(b.get())), "b") << "a removed node is not freed";

    // Two children remain after the removal, so 2 is now the first index past the end although it
    // was valid before.
    for (std::int32_t index : {2, -1, INT32_MAX}) {
        // Starts out pointing at a real node, so the check below proves that GetItem resets the
        // pointer and does not just leave it alone.
        ComPtr<IVelkXmlNode1> none(FRoot.get());
        EXPECT_EQ(list->GetItem(index, none), S_OK);
        EXPECT_FALSE(none) << index;
    }
}

TEST_F(XmlNode, QueryInterfaceAnswersOnlyTheirOwnInterfaces)
{
    ComPtr<IVelkXmlNode1> node(FRoot.get());
    EXPECT_TRUE(node.As<IUnknown>());
    EXPECT_TRUE(node.As<IVelkXmlNode1>());
    // The node and its child list are separate objects to a caller: neither hands out the
    // interface of the other, so the list has to be fetched with GetChildNodes.
    EXPECT_FALSE(node.As<IVelkXmlCollection>());
    ComPtr<IVelkXmlCollection> list = ChildList(FRoot.get());
    EXPECT_TRUE(list.As<IVelkXmlCollection>());
    EXPECT_FALSE(list.As<IVelkXmlNode1>());
}

// ---- statuses and out parameters ---------------------------------------------------

TEST_F(XmlNode, WriterWithEmptyNameFailsAndMakesNothing)
{
    // Starts as true because the failing call must write false; a flag left untouched would
    // otherwise pass unnoticed.
    WordBool ok = wbTrue;
    EXPECT_EQ(FRoot->WriteInteger(u"", 1, ok), E_UNEXPECTED);
    EXPECT_EQ(ok, wbFalse);
    EXPECT_EQ(FRoot->WriteString(u"", u"x", ok), E_UNEXPECTED);
    EXPECT_EQ(FRoot->WriteLongInt(u"", 1, ok), E_UNEXPECTED);
    EXPECT_EQ(FRoot->ChildCount(), 0u);
    // XmlCheck is the bridge from statuses to exceptions: the E_UNEXPECTED returned for the empty
    // name arrives here as an EXmlError.
    EXPECT_THROW(XmlCheck(FRoot->WriteDateTime(u"", 1, ok)), EXmlError);
}

TEST_F(XmlNode, ReaderOfMissingChildLeavesValue)
{
    WordBool ok = wbTrue;
    std::int32_t i = 7;
    // A missing child is an ordinary answer for a reader: the status is S_OK, the flag turns false
    // and the caller's 7 stays, so callers can preset a default before reading.
    EXPECT_EQ(FRoot->ReadInteger(u"Left", i, ok), S_OK);
    EXPECT_EQ(ok, wbFalse);
    EXPECT_EQ(i, 7);
    std::u16string s = u"keep";
    ok = wbTrue;
    EXPECT_EQ(FRoot->ReadString(u"Name", s, ok), S_OK);
    EXPECT_EQ(ok, wbFalse);
    EXPECT_EQ(Show(s), "keep");
    double d = 1.5;
    // Readers treat an empty name like a missing child, whereas writers fail on it with
    // E_UNEXPECTED.
    EXPECT_EQ(FRoot->ReadFloat(u"", d, ok), S_OK);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(FRoot->ReadDateTime(u"When", d, ok), S_OK);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(FRoot->ChildCount(), 0u) << "readers never create";
}

TEST_F(XmlNode, EveryOperationOfAFreedNodeFailsAndResetsItsOuts)
{
    TVelkXmlNode1* child = FRoot->AddChild(u"a");
    // This reference keeps the object in memory after the tree has ended, so the calls below reach
    // a node that is freed but still valid to address. The raw pointer used at the end depends on
    // it too.
    ComPtr<IVelkXmlNode1> node(child);
    ComPtr<IVelkXmlCollection> list = ChildList(child);
    FRoot.reset();

    std::u16string text = u"stale";
    std::int32_t count = 5;
    WordBool ok = wbTrue;
    // Holds a real list so that the failing GetChildNodes has something to reset.
    ComPtr<IVelkXmlCollection> outList = list;
    EXPECT_EQ(node->GetAttributeCount(count), E_UNEXPECTED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(node->GetName(text), E_UNEXPECTED);
    EXPECT_EQ(text, u"");
    text = u"stale";
    EXPECT_EQ(node->GetXml(text), E_UNEXPECTED);
    EXPECT_EQ(text, u"");
    text = u"stale";
    EXPECT_EQ(node->GetAttribute(u"x", text), E_UNEXPECTED);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(node->GetChildNodes(outList), E_UNEXPECTED);
    EXPECT_FALSE(outList);
    EXPECT_EQ(node->SetName(u"b"), E_UNEXPECTED);
    EXPECT_EQ(node->SetXml(u"<b/>"), E_UNEXPECTED);
    EXPECT_EQ(node->SetInteger(1, ok), E_UNEXPECTED);
    EXPECT_EQ(ok, wbFalse);
    ok = wbTrue;
    // The value of a reader is the exception among the out parameters: it keeps the caller's 3
    // even when the call fails, while the flag is still set to false.
    std::int32_t value = 3;
    EXPECT_EQ(node->ReadInteger(u"x", value, ok), E_UNEXPECTED);
    EXPECT_EQ(ok, wbFalse);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(node->WriteXml(u"x", u"<x/>", ok), E_UNEXPECTED);
    EXPECT_EQ(list->GetCount(count), E_UNEXPECTED);
    ComPtr<IVelkXmlNode1> item(node);
    EXPECT_EQ(list->GetItem(0, item), E_UNEXPECTED);
    EXPECT_FALSE(item);
    // ChildByName returns a pointer and has no status to report through, so on a freed node it
    // throws instead.
    EXPECT_THROW(child->ChildByName(u"x"), EXmlError);
}

// ---- log target --------------------------------------------------------------------

TEST_F(XmlNode, LogForwardsToTheTargetsHandler)
{
    TRecordingLogTarget log;
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    EXPECT_TRUE(root->Log(lgSetup, ltWarning, "text %d", {5}));
    ASSERT_EQ(log.Messages.size(), 1u);
    EXPECT_EQ(log.Messages[0].Group, lgSetup);
    EXPECT_EQ(log.Messages[0].ParamCount, 1u);
    // Log answers false both when the node has no target and when the target has no handler, so
    // callers need not test for either beforehand.
    EXPECT_FALSE(FRoot->Log(lgGeneral, ltError, "no target", {}));
    TXmlLogTarget silent;
    EXPECT_FALSE(TVelkXmlNode1::Create(&silent)->Log(lgGeneral, ltError, "no handler", {}));
}

TEST_F(XmlNode, ChildrenTakeTheOwnersLogTarget)
{
    TRecordingLogTarget log;
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    EXPECT_EQ(root->AddChild(u"a")->LogTarget(), &log);
    EXPECT_EQ(root->ChildByName(u"b")->LogTarget(), &log);
    TVelkXmlNode1* moved = FRoot->AddChild(u"c");
    // Needed because the list may hold the last reference: without this one, Remove would end the
    // node and the Add below would use a dead pointer.
    ComPtr<IVelkXmlNode1> hold(moved);
    WordBool found = wbFalse;
    XmlCheck(ChildList(FRoot.get())->Remove(moved, found));
    // The node came from a root without a log target, so the target it reports afterwards must
    // have been set by Add.
    root->Nodes().Add(moved);
    EXPECT_EQ(moved->LogTarget(), &log);
}

// ---- lifetime ------------------------------------------------------------------------

TEST_F(XmlNode, FreeNodeEndsTheWholeSubtree)
{
    TVelkXmlCollection& list = FRoot->Nodes();
    // Three counted nodes are made: this one, one below it and one beside it. The root is a plain
    // node and does not count, so the total before the reset is 3.
    auto* a = new TCountedNode;
    list.Add(a);
    a->Nodes().Add(new TCountedNode);
    FRoot->Nodes().Add(new TCountedNode);
    EXPECT_EQ(TCountedNode::Alive, 3);
    FRoot.reset();
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST_F(XmlNode, ReferenceOutlivesItsList)
{
    auto* a = new TCountedNode;
    FRoot->Nodes().Add(a);
    a->Nodes().Add(new TCountedNode);
    // Two counted nodes exist here. Ending the root frees this one and destroys its child, so the
    // count falls to 1; the emptied object itself goes when the reference is dropped.
    ComPtr<IVelkXmlNode1> kept(a);
    FRoot.reset();
    EXPECT_EQ(TCountedNode::Alive, 1) << "the referenced shell stays, its subtree went";
    EXPECT_TRUE(a->IsFreed());
    kept.reset();
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST_F(XmlNode, ListReferenceKeepsItsNodeAlive)
{
    auto* a = new TCountedNode;
    FRoot->Nodes().Add(a);
    ComPtr<IVelkXmlCollection> list = ChildList(a);
    // Clear frees the child as well as unlinking it, so its list answers E_UNEXPECTED from then
    // on, yet the memory stays while the list is referenced.
    XmlCheck(FRoot->Clear());
    EXPECT_EQ(TCountedNode::Alive, 1);
    std::int32_t count = 0;
    EXPECT_EQ(list->GetCount(count), E_UNEXPECTED);
    list.reset();
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST_F(XmlNode, RemovedNodeLivesWithItsLastReference)
{
    auto* a = new TCountedNode;
    XmlCheck(a->SetName(u"a"));
    FRoot->Nodes().Add(a);
    a->Nodes().Add(new TCountedNode);
    XmlCheck(a->Nodes().GetNode(0)->SetName(u"b"));
    ComPtr<IVelkXmlNode1> kept(a);
    WordBool found = wbFalse;
    // Remove differs from freeing: the node is detached with its content intact, so the end of the
    // old tree no longer reaches it and both counted nodes remain.
    XmlCheck(ChildList(FRoot.get())->Remove(kept.get(), found));
    FRoot.reset();
    EXPECT_EQ(TCountedNode::Alive, 2) << "a removed node keeps its subtree";
    std::u16string xml;
    XmlCheck(kept->GetXml(xml));
    EXPECT_EQ(Show(xml), "<a><b /></a>");
    kept.reset();
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST_F(XmlNode, ParsedNodeOutlivesItsTree)
{
    // Parsed nodes keep their names and texts in the memory of their parse:
    // a removed one must keep that memory after the rest of the tree is gone.
    XmlCheck(FRoot->SetXml(u"<a><b x=\"1\">t&lt;</b><c><d>u</d></c></a>"));
    // Both nodes are held, but b stays in the tree while c is taken out. Holding alone does not
    // protect content, so after the reset b fails and c still writes its XML.
    ComPtr<IVelkXmlNode1> b(FRoot->FindChild(u"b"));
    ComPtr<IVelkXmlNode1> c(FRoot->FindChild(u"c"));
    WordBool found = wbFalse;
    XmlCheck(ChildList(FRoot.get())->Remove(c.get(), found));
    FRoot.reset();
    std::u16string xml;
    EXPECT_EQ(c->GetXml(xml), S_OK);
    EXPECT_EQ(Show(xml), "<c><d>u</d></c>");
    EXPECT_EQ(b->GetXml(xml), E_UNEXPECTED) << "freed with its tree";
    // Changing the node after its tree has gone checks that it can take new strings in place of
    // the parsed ones.
    XmlCheck(c->SetText(u"longer than before"));
    XmlCheck(c->SetName(u"renamed"));
    EXPECT_EQ(Show(NameOf(c.get())), "renamed");
}

TEST_F(XmlNode, RemoveWithoutOtherReferenceEndsTheNode)
{
    auto* a = new TCountedNode;
    FRoot->Nodes().Add(a);
    WordBool found = wbFalse;
    // The list held the sole reference, so the pointer is dead after this call and must not be
    // used again.
    XmlCheck(ChildList(FRoot.get())->Remove(a, found));
    EXPECT_EQ(found, wbTrue);
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST_F(XmlNode, FreeNodeOfAChildTakesItOutOfItsList)
{
    FRoot->AddChild(u"a");
    auto* b = new TCountedNode;
    FRoot->Nodes().Add(b);
    FRoot->AddChild(u"c");
    ComPtr<IVelkXmlNode1> kept(b);
    // Freeing a listed child also unlinks it from its parent, otherwise the parent would go on
    // listing a freed node.
    b->FreeNode();
    EXPECT_EQ(Show(FRoot->ChildrenXml()), "<a /><c />");
    // A second call on a freed node does nothing harmful. It can be made at all because the
    // reference above still holds the object.
    b->FreeNode();
    kept.reset();
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST_F(XmlNode, AddTakesOverTheCreatorsHold)
{
    TXmlRoot made = TVelkXmlNode1::Create();
    XmlCheck(made->SetName(u"m"));
    TVelkXmlNode1* node = made.get();
    FRoot->Nodes().Add(std::move(made));
    EXPECT_FALSE(made);
    // Exactly one reference is left, that of the list: the creator's hold was handed over, not
    // added to.
    EXPECT_EQ(node->RefCount(), 1u);
    EXPECT_EQ(Show(FRoot->ChildrenXml()), "<m />");

    // A refused node stays with its creator, whose end frees it.
    TXmlRoot refused = TVelkXmlNode1::Create();
    // The move is just a cast, and Add throws before it takes the pointer, so the owner is still
    // set afterwards. Here the node is refused because it would become its own child.
    EXPECT_THROW(refused->Nodes().Add(std::move(refused)), EXmlError);
    EXPECT_TRUE(refused);
}

TEST_F(XmlNode, AddRefusesCyclesAndSecondOwners)
{
    TVelkXmlNode1* a = FRoot->AddChild(u"a");
    TVelkXmlNode1* b = a->AddChild(u"b");
    // The first three calls would close a cycle, through the grandparent, the parent and the node
    // itself. The next is refused because b already belongs to a, and the last because it is null.
    EXPECT_THROW(b->Nodes().Add(FRoot.get()), EXmlError);
    EXPECT_THROW(b->Nodes().Add(a), EXmlError);
    EXPECT_THROW(b->Nodes().Add(b), EXmlError);
    TXmlRoot other = TVelkXmlNode1::Create();
    EXPECT_THROW(other->Nodes().Add(b), EXmlError);
    EXPECT_THROW(other->Nodes().Add(nullptr), EXmlError);
    // A refused Add must leave the tree as it was.
    EXPECT_EQ(Show(FRoot->ChildrenXml()), "<a><b /></a>");
}

TEST_F(XmlNode, MillionLevelsEndWithoutRecursion)
{
    TVelkXmlNode1* node = FRoot.get();
    for (int i = 0; i < 1'000'000; ++i) node = node->AddChild(u"a");
    // Placed at the very bottom so that a count of zero proves the teardown went through all
    // levels. One stack frame per level would be likely to exhaust the stack at this depth.
    auto* last = new TCountedNode;
    node->Nodes().Add(last);
    FRoot.reset();
    EXPECT_EQ(TCountedNode::Alive, 0);
}

// ---- virtual operations ------------------------------------------------------------

// A node whose texts come from elsewhere: ReadFloat and WriteLongInt go
// through the node's own ReadString and WriteInteger.
class TOverridingNode : public TVelkXmlNode1 {
public:
    TOverridingNode() : TVelkXmlNode1(nullptr) {}
    // Ignores the name and reports success, so a ReadFloat that looked for the child itself would
    // find none and give a different result.
    HRESULT ReadString(std::u16string_view, std::u16string& AValue, WordBool& AOk) override
    {
        AValue = u"2.5";
        AOk = wbTrue;
        return S_OK;
    }
    HRESULT WriteInteger(std::u16string_view AName, std::int32_t AValue, WordBool& AOk) override
    {
        // The factor of ten marks values that passed through this override: 4 written as a long
        // integer must be stored as 40.
        return TVelkXmlNode1::WriteInteger(AName, AValue * 10, AOk);
    }
};

TEST_F(XmlNode, ReadFloatAndWriteLongIntUseTheVirtualOperations)
{
    ComPtr<TOverridingNode> node(new TOverridingNode);
    double value = 0;
    WordBool ok = wbFalse;
    XmlCheck(node->ReadFloat(u"Missing", value, ok));
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(ok, wbTrue);
    XmlCheck(node->WriteLongInt(u"n", 4, ok));
    EXPECT_EQ(Show(node->FindChild(u"n")->Text()), "40");
}

} // namespace
