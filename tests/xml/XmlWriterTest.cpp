// The writer: the compact text of each kind of node, escaping, the typed
// writers' trees, and a depth that a recursive writer could not reach.
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Returns the new child so that calls can be nested to go one level deeper, as in Leaf(Leaf(root,
// b), c). The result is a plain pointer into the tree, so the root must be kept while it is used.
TVelkXmlNode1* Leaf(TVelkXmlNode1* AParent, std::u16string_view AName, std::u16string_view AText = {})
{
    TVelkXmlNode1* child = AParent->AddChild(AName);
    XmlCheck(child->SetText(AText));
    return child;
}

TXmlRoot Root(std::u16string_view AName, std::u16string_view AText = {})
{
    TXmlRoot root = TVelkXmlNode1::Create();
    XmlCheck(root->SetName(AName));
    XmlCheck(root->SetText(AText));
    return root;
}

// Checks on the way that both routes to the text, GetXml with its result code and BuildXml, give
// the same string.
std::string Xml(const TXmlRoot& ARoot)
{
    std::u16string xml;
    EXPECT_EQ(ARoot->GetXml(xml), S_OK);
    EXPECT_EQ(xml, ARoot->BuildXml());
    return Show(xml);
}

TEST(BuildXml, LeafWithText) { EXPECT_EQ(Xml(Root(u"a", u"1")), "<a>1</a>"); }

TEST(BuildXml, EmptyLeafWithAttributesSelfCloses)
{
    TXmlRoot root = Root(u"a");
    XmlCheck(root->SetAttribute(u"x", u"1"));
    XmlCheck(root->SetAttribute(u"y", u"2"));
    EXPECT_EQ(Xml(root), "<a x=\"1\" y=\"2\" />");
}

TEST(BuildXml, TextOfElementWithChildrenIsNotWritten)
{
    // Children win over text: the "t" set on the root is left out once it has a child.
    TXmlRoot root = Root(u"a", u"t");
    Leaf(root.get(), u"b", u"1");
    EXPECT_EQ(Xml(root), "<a><b>1</b></a>");
}

TEST(BuildXml, OnlyLtAndGtAreEncoded)
{
    EXPECT_EQ(Xml(Root(u"n", u"x<y>z")), "<n>x&lt;y&gt;z</n>");
    // Ampersands, quotes and line breaks pass through element text unchanged.
    EXPECT_EQ(Xml(Root(u"n", u"R&D \"q\" 'a'\r\n")), "<n>R&D \"q\" 'a'\r\n</n>");
}

TEST(BuildXml, AttributeValuesWrittenAsTheyStand)
{
    TXmlRoot root = Root(u"a");
    XmlCheck(root->SetAttribute(u"x", u"say \"hi\" <b>"));
    EXPECT_EQ(Xml(root), "<a x=\"say \"hi\" <b>\" />");
}

TEST(BuildXml, NamelessLeafWritesNothing)
{
    EXPECT_EQ(Xml(Root(u"", u"text")), "");
    TXmlRoot parent = Root(u"p");
    Leaf(parent.get(), u"a", u"1");
    // A childless node without a name is dropped together with its text and attributes, and its
    // neighbours close up.
    XmlCheck(Leaf(parent.get(), u"", u"lost")->SetAttribute(u"k", u"v"));
    Leaf(parent.get(), u"b", u"2");
    EXPECT_EQ(Xml(parent), "<p><a>1</a><b>2</b></p>");
}

TEST(BuildXml, NamelessElementWithChildren)
{
    // The dropping applies to leaves only: with a child present, the empty name is written as
    // empty tags around it.
    TXmlRoot root = Root(u"");
    Leaf(root.get(), u"b", u"1");
    EXPECT_EQ(Xml(root), "<><b>1</b></>");
}

TEST(BuildXml, CyrillicAsItStands)
{
    TXmlRoot root = Root(u"Задача");
    XmlCheck(root->SetAttribute(u"Имя", u"Звонок"));
    Leaf(root.get(), u"Описание", u"Позвонить <срочно>");
    EXPECT_EQ(Xml(root), Show(u"<Задача Имя=\"Звонок\"><Описание>Позвонить &lt;срочно&gt;</Описание></Задача>"));
}

TEST(BuildXml, TypedWritersKeepFirstCreationOrder)
{
    TXmlRoot root = Root(u"LogForm");
    WordBool ok = wbFalse;
    XmlCheck(root->WriteInteger(u"Left", 10, ok));
    XmlCheck(root->WriteInteger(u"Top", 20, ok));
    EXPECT_EQ(Xml(root), "<LogForm><Left>10</Left><Top>20</Top></LogForm>");
    // A second write under the same name replaces the text in place, so Left stays ahead of Top
    // and no second Left appears.
    XmlCheck(root->WriteInteger(u"Left", 30, ok));
    XmlCheck(root->WriteBoolean(u"Visible", wbTrue, ok));
    XmlCheck(root->WriteString(u"Caption", u"Log", ok));
    // Asking for a missing child by name creates it, and being empty it is written as a
    // self-closing tag.
    root->ChildByName(u"Connects");
    EXPECT_EQ(Xml(root), "<LogForm><Left>30</Left><Top>20</Top><Visible>True</Visible>"
                         "<Caption>Log</Caption><Connects /></LogForm>");
}

TEST(ChildrenXml, ChildrenJoinedWithoutTheParent)
{
    TXmlRoot root = Root(u"p", u"ignored");
    Leaf(root.get(), u"a", u"1");
    Leaf(root.get(), u"", u"2");
    Leaf(Leaf(root.get(), u"b"), u"c");
    EXPECT_EQ(Show(root->ChildrenXml()), "<a>1</a><b><c /></b>");
    // Text alone yields nothing here, because only children are joined.
    EXPECT_EQ(Show(Root(u"x", u"t")->ChildrenXml()), "");
}

TEST(EncodeText, Cases)
{
    EXPECT_EQ(Show(EncodeText(u"")), "");
    EXPECT_EQ(Show(EncodeText(u"<<>>")), "&lt;&lt;&gt;&gt;");
    // The ampersand is not encoded, so a text that already holds &lt; comes out as it went in.
    EXPECT_EQ(Show(EncodeText(u"&lt;")), "&lt;");
    EXPECT_EQ(Show(DecodeText(EncodeText(u"a<b>c&d"))), "a<b>c&d");
}

TEST(BuildXml, MillionLevelsWrittenInFull)
{
    constexpr int levels = 1'000'000;
    TXmlRoot root = Root(u"a");
    TVelkXmlNode1* node = root.get();
    // Counts from 1 because the root is already the first level.
    for (int i = 1; i < levels; ++i) node = node->AddChild(u"a");
    XmlCheck(node->SetText(u"x"));
    const std::u16string xml = root->BuildXml();
    // Each level adds three characters for the opening tag and four for the closing one; the last
    // 1 is the x.
    EXPECT_EQ(xml.size(), levels * 7u + 1u);
    // Only short slices are compared as text, so a failure does not print seven million
    // characters.
    EXPECT_EQ(Show(xml.substr(0, 6)), "<a><a>");
    // The innermost opening tag is the last of the million, so it starts at 3 * levels - 3. The
    // nine characters from there cover it, the x, its closing tag and the start of the next one.
    EXPECT_EQ(Show(xml.substr(levels * 3 - 3, 9)), "<a>x</a><");
}

} // namespace
