// The parser: the cases the design lists, the choices made where it left the
// behaviour open, the text routines, round trips through the writer, and
// documents deep and wide enough to break a recursive or quadratic parser.
#include "TrimTextSteps.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One input with its expected outcome. Tree is written in the notation of Dump: the name,
// attributes in parentheses, text in quotes, then children in brackets parted by semicolons, as in
// a(x=1)[b"t";c].
struct TParseCase {
    const char* Name;
    std::u16string Input;
    std::u16string Tree;
    bool Result;
    std::vector<std::u16string> Messages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. A failing case is then shown by its name.
void PrintTo(const TParseCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class ParseElement : public testing::TestWithParam<TParseCase> {};

TEST_P(ParseElement, GivesTreeResultAndMessages)
{
    const TParseCase& c = GetParam();
    // The target is attached before parsing because the boolean result alone does not tell what
    // went wrong; NestedFailureNotPassedUp even returns true although an error was logged.
    TRecordingLogTarget log;
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    EXPECT_EQ(root->ParseElement(c.Input), c.Result);
    EXPECT_EQ(Show(Dump(*root)), Show(c.Tree));
    std::vector<std::u16string> texts;
    for (const TLoggedMessage& message : log.Messages) {
        EXPECT_EQ(message.Group, lgGeneral);
        EXPECT_EQ(message.Type, ltError);
        EXPECT_EQ(message.ParamCount, 0u);
        texts.push_back(message.Text);
    }
    // Compares the whole list, so a missing, additional or reordered message fails the case.
    EXPECT_EQ(texts, c.Messages);
}

// Two rules explain the odder rows. An end tag that does not match the open element is taken as a
// start tag, so in <a></b></a> the /b becomes a child and holds /a. Input that runs out inside an
// element leaves its remaining text to every open level: <a><b>1 gives both a and b the text 1,
// and <a><b><c logs an error for c, leaves "c" as the text of a, and still succeeds.
const TParseCase kParseCases[] = {
    {"LeafWithText", u"<a>1</a>", u"a\"1\"", true, {}},
    {"AttributesAndChildrenInOrder", u"<a x=\"1\" y=\"2\"><b>t</b><c /></a>", u"a(x=1,y=2)[b\"t\";c]", true, {}},
    {"SelfClosingChildThenSibling", u"<a><b /><c>2</c></a>", u"a[b;c\"2\"]", true, {}},
    {"SelfClosingChildWithoutBlank", u"<a><b/><c>2</c></a>", u"a[b;c\"2\"]", true, {}},
    {"NoMarkupIsDecodedText", u"hello &lt;1&gt;", u"\"hello <1>\"", true, {}},
    {"EmptyInput", u"", u"", true, {}},
    {"NoEndTagKeepsText", u"<a>1", u"a\"1\"", true, {}},
    {"UnterminatedTextGoesToEveryOpenElement", u"<a><b>1", u"a\"1\"[b\"1\"]", true, {}},
    {"UnterminatedTextThreeDeep", u"<a><b><c>t", u"a\"t\"[b\"t\"[c\"t\"]]", true, {}},
    {"StartTagWithoutClose", u"<a", u"", false, {kNoCloseInElement}},
    {"TextBeforeUnclosedStartTagStays", u"x<a", u"\"x\"", false, {kNoCloseInElement}},
    {"ChildTagWithoutClose", u"<a><b", u"a", false, {kNoCloseInContent}},
    {"NestedFailureNotPassedUp", u"<a><b><c", u"a\"c\"[b]", true, {kNoCloseInContent}},
    {"DeclarationIsAnElement", u"<?xml version=\"1.0\"?><a>1</a>", u"?xml(version=1.0)[a\"1\"]", true, {}},
    {"CommentIsAnElement", u"<!-- note --><a/>", u"!--[a]", true, {}},
    {"MismatchedEndTagBecomesChild", u"<a></b></a>", u"a[/b[/a]]", true, {}},
    {"IndentedFileWithCrLf", u"\r\n<a>\r\n  <b>1</b>\r\n  <c x=\"2\">t</c>\r\n</a>\r\n",
     u"a\"\r\n\"[b\"1\";c(x=2)\"t\"]", true, {}},
    {"InnerTextKeepsLineBreaks", u"<a><b>\r\n x \r\n</b></a>", u"a[b\"\r\n x \r\n\"]", true, {}},
    {"OuterTextLeadingBlanksTrimmed", u"<a>  \r\n  x</a>", u"a\"x\"", true, {}},
    {"TextOfElementIsAfterItsLastTag", u"<a>x<b/>y</a>", u"a\"y\"[b]", true, {}},
    {"UnquotedValueEndsAtBlank", u"<a n=5 m=\"6\"></a>", u"a(n=5,m=6)", true, {}},
    {"RunsOfBlanksShrinkAfterFirstValue", u"<e a=\"x  y\" b=\"p  q\"/>", u"e(a=x  y,b=p q)", true, {}},
    {"SameNameReplacedDifferentCaseKept", u"<a x=\"1\" x=\"2\" X=\"3\"/>", u"a(x=2,X=3)", true, {}},
    {"EmptyAttributeNameIgnored", u"<a =\"1\" y=\"2\"/>", u"a(y=2)", true, {}},
    {"ValueAtEndOfTagIsEmpty", u"<a x=></a>", u"a(x=)", true, {}},
    {"BlanksBeforeFirstNameBelongToIt", u"<a  x=\"1\"/>", u"a( x=1)", true, {}},
    {"CyrillicNamesAndText", u"<Задача Имя=\"Звонок\"><Описание>Позвонить</Описание></Задача>",
     u"Задача(Имя=Звонок)[Описание\"Позвонить\"]", true, {}},
    // Choices where the behaviour was left open.
    {"SelfClosingRootSucceeds", u"<a />", u"a", true, {}},
    {"SelfClosingRootWithAttributes", u"<a x=\"1\"/>", u"a(x=1)", true, {}},
    {"TextAfterSelfClosingRootIsItsContent", u"<a/>tail", u"a\"tail\"", true, {}},
    {"StartTagWithNothingAfterFails", u"<a>", u"a", false, {}},
    {"UnterminatedUnquotedValueRunsToEndOfTag", u"<a x=5/>", u"a(x=5)", true, {}},
    {"UnterminatedQuotedValueRunsToEndOfTag", u"<a x=\"5 y=6/>", u"a(x=5 y=6)", true, {}},
    {"EntitiesDecodedInElementTexts", u"<a><b>x&lt;y&gt;z</b></a>", u"a[b\"x<y>z\"]", true, {}},
    {"OnlyTwoEntitiesKnown", u"<a>R&D &amp; &quot; &#60;</a>", u"a\"R&D &amp; &quot; &#60;\"", true, {}},
    {"EntitiesDecodedInUnterminatedText", u"<a><b>&lt;", u"a\"<\"[b\"<\"]", true, {}},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ParseElement, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<TParseCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(ParseElementInto, ExistingContentIsNotCleared)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    XmlCheck(root->SetName(u"z"));
    XmlCheck(root->SetAttribute(u"p", u"1"));
    XmlCheck(root->SetText(u"old"));
    root->AddChild(u"q");
    // Parsing merges into what is there: the name z becomes a, p changes from 1 to 2, r is
    // appended, the old text gives way to the empty one, and the child q stays ahead of the new b.
    EXPECT_TRUE(root->ParseElement(u"<a p=\"2\" r=\"3\"><b/></a>"));
    EXPECT_EQ(Show(Dump(*root)), Show(u"a(p=2,r=3)[q;b]"));
}

TEST(ParseElementInto, ChildrenTakeTheLogTarget)
{
    TRecordingLogTarget log;
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    root->ParseElement(u"<a><b><c></c></b></a>");
    // Looks at a grandchild, so the target must have been passed on at each level and not just to
    // the direct children.
    EXPECT_EQ(root->FindChild(u"b")->FindChild(u"c")->LogTarget(), &log);
}

TEST(ParseElementInto, ManyAttributesKeepOrderAndReplacement)
{
    std::u16string tag = u"<a";
    std::u16string expected = u"a(";
    // Forty attributes, k0 to k39, are followed by a second k3 and by K3. The repeated k3 must
    // change the value in its old fourth place, while K3 differs in case and goes to the end.
    for (int i = 0; i < 40; ++i) {
        const std::u16string n = XmlFromInt(i);
        tag += u" k" + n + u"=\"" + n + u'"';
        // The value for 3 is already x here because the later duplicate overwrites it in place.
        expected += (i ? u"," : u"") + (u"k" + n + u'=' + (i == 3 ? u"x" : n));
    }
    tag += u" k3=\"x\" K3=\"y\"/>";
    expected += u",K3=y)";
    TXmlRoot root = TVelkXmlNode1::Create();
    EXPECT_TRUE(root->ParseElement(tag));
    EXPECT_EQ(Show(Dump(*root)), Show(expected));
}

TEST(ParseContent, LeavesWhatFollowsTheEndTag)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    // The text starts behind the opening tag, as if <a> had been consumed already. The view is
    // passed by reference and moved past the matching end tag, so the caller can go on with the
    // rest.
    std::u16string_view text = u"<b>1</b></a><rest/>";
    EXPECT_TRUE(root->ParseContent(text, u"a"));
    EXPECT_EQ(Show(text), "<rest/>");
    EXPECT_EQ(Show(Dump(*root)), Show(u"[b\"1\"]"));
}

TEST(ParseContent, UnterminatedTextIsLeftUnconsumed)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    std::u16string_view text = u"<b>x";
    EXPECT_TRUE(root->ParseContent(text, u"a"));
    // The view is moved past the tag but not past text that no tag ends, so whoever called can
    // still read that text.
    EXPECT_EQ(Show(text), "x");
}

TEST(ParseContent, EmptyTextFails)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    // An empty view fails without any markup being wrong, in line with the
    // StartTagWithNothingAfterFails case, where nothing follows <a>.
    std::u16string_view text;
    EXPECT_FALSE(root->ParseContent(text, u"a"));
}

TEST(ParseTag, NameAndAttributes)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    // ParseTag takes the inside of a tag without its angle brackets. The two blanks before c do
    // not end up in its name, because runs of blanks shrink once the first value has been read.
    root->ParseTag(u"e a=1 b=\"two words\"  c=3");
    EXPECT_EQ(Show(Dump(*root)), Show(u"e(a=1,b=two words,c=3)"));
    TXmlRoot bare = TVelkXmlNode1::Create();
    bare->ParseTag(u"e");
    EXPECT_EQ(Show(Dump(*bare)), "e");
}

TEST(SetXml, DropsTheResultAndReportsSuccess)
{
    TRecordingLogTarget log;
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    // The same input makes ParseElement return false, but SetXml reports S_OK regardless, so the
    // log message is the one sign of the failure.
    EXPECT_EQ(root->SetXml(u"<a"), S_OK);
    ASSERT_EQ(log.Messages.size(), 1u);
    EXPECT_EQ(Show(log.Messages[0].Text), Show(kNoCloseInElement));
}

TEST(SetXml, WithoutLogTargetFailsQuietly)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    // Both kinds of unclosed tag are met without a target: here the outer element takes the rest
    // as text, so this is the failing path of the content, and the next line is that of the
    // element.
    EXPECT_FALSE(root->ParseElement(u"<a><b"));
    EXPECT_EQ(root->SetXml(u"<a"), S_OK);
}

TEST(SetXml, ThrowingLogHandlerDoesNotEscape)
{
    TXmlLogTarget log;
    log.OnLog = [](TLogGroupMessage, TLogTypeMessage, std::string_view, const TParams&) -> bool {
        // An exception from the handler must not cross the interface, where callers expect a
        // status. The parse result is the same as with a handler that returns normally.
        throw std::runtime_error("handler failed");
    };
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    EXPECT_FALSE(root->ParseElement(u"<a"));
    EXPECT_EQ(root->SetXml(u"<a><b"), S_OK);
}

TEST(WriteXml, ParsesIntoNamedChildAndReportsResult)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    // Created beforehand to show that WriteXml fills an existing child of that name instead of
    // adding a second one.
    root->ChildByName(u"LogForm");
    WordBool ok = wbFalse;
    EXPECT_EQ(root->WriteXml(u"LogForm", u"<LogForm><Left>10</Left></LogForm>", ok), S_OK);
    EXPECT_EQ(ok, wbTrue);
    // The status and the flag answer different questions: the call succeeded and made the child,
    // but the text did not parse. The new child stays in the tree, empty.
    EXPECT_EQ(root->WriteXml(u"Other", u"<x", ok), S_OK);
    EXPECT_EQ(ok, wbFalse);
    EXPECT_EQ(Show(Dump(*root)), Show(u"[LogForm[Left\"10\"];Other]"));
}

TEST(WriteXml, EmptyNameFails)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    WordBool ok = wbTrue;
    EXPECT_EQ(root->WriteXml(u"", u"<a/>", ok), E_UNEXPECTED);
    // The name is checked before anything is created, so a refused call leaves no child behind.
    EXPECT_EQ(ok, wbFalse);
    EXPECT_EQ(root->ChildCount(), 0u);
}

// ---- text routines -----------------------------------------------------------

TEST(TrimText, NamedCases)
{
    struct {
        std::u16string In;
        TTrimFlags Flags;
        std::u16string Out;
    } const cases[] = {
        {u"  a  b  ", 3, u"a  b"},
        {u"  a  b  ", 7, u"a b"},
        {u"\r\n  a\r\n ", 3, u"a"},
        {u"\ra\n", 7, u"\ra\n"},
        {u" \r\n \r\n", 3, u""},
        {u"  a", 2, u"  a"},
        {u"\r\n\r\na", 0, u"a"},
        {u"", 7, u""},
    };
    for (const auto& c : cases) {
        std::u16string text = c.In;
        TrimText(text, c.Flags);
        EXPECT_EQ(Show(text), Show(c.Out)) << Show(c.In) << " flags " << c.Flags;
    }
}

TEST(TrimText, MatchesTheStepsOnEveryShortText)
{
    // A blank, both halves of a line break and one ordinary character are enough to form the edge
    // cases of trimming.
    const char16_t alphabet[] = {u' ', u'\r', u'\n', u'x'};
    std::u16string text;
    // Walks all texts depth first and checks each one before extending it. The shared text is
    // restored by pop_back after each branch. A std::function is used because the lambda has to
    // call itself.
    std::function<void(std::size_t)> visit = [&](std::size_t ALeft) {
        for (TTrimFlags flags = 0; flags < 8; ++flags) {
            std::u16string fast = text;
            TrimText(fast, flags);
            // A failed assertion leaves just this call of the lambda; its callers still pop their
            // character and go on, so the text stays consistent.
            ASSERT_EQ(Show(fast), Show(TrimTextByTheSteps(text, flags))) << "flags " << flags;
        }
        if (ALeft == 0) return;
        for (char16_t c : alphabet) {
            text.push_back(c);
            visit(ALeft - 1);
            text.pop_back();
        }
    };
    // Lengths 0 to 7 over four characters give 21,845 texts, and eight flag values make 174,760
    // comparisons.
    visit(7);
}

TEST(DecodeText, OnlyLtAndGt)
{
    EXPECT_EQ(Show(DecodeText(u"a&lt;b&gt;c")), "a<b>c");
    // An entity needs its semicolon: the bare ampersand, "&lt" and "&gt" without one stay as they
    // are, and the search resumes right after them.
    EXPECT_EQ(Show(DecodeText(u"&&lt;&lt&gt;;&gt")), "&<&lt>;&gt");
    // Decoding "&amp;" would turn the start of this text into "&lt;", so leaving it alone also
    // avoids a second round of decoding.
    EXPECT_EQ(Show(DecodeText(u"&amp;lt; &quot; &#62;")), "&amp;lt; &quot; &#62;");
    EXPECT_EQ(Show(DecodeText(u"&lt;&lt;")), "<<");
}

// ---- round trips through the writer ------------------------------------------

TXmlRoot Reparse(const TVelkXmlNode1& ANode)
{
    TXmlRoot copy = TVelkXmlNode1::Create();
    EXPECT_TRUE(copy->ParseElement(ANode.BuildXml()));
    return copy;
}

TEST(RoundTrip, WrittenTreeReadsBackTheSame)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    XmlCheck(root->SetName(u"Документ"));
    XmlCheck(root->SetAttribute(u"версия", u"1"));
    // This is the second attribute, where runs of blanks would shrink, so its value has single
    // blanks. The equals sign and the slash check that quoted values are not cut at markup
    // characters.
    XmlCheck(root->SetAttribute(u"b", u"a = b / c"));
    TVelkXmlNode1* task = root->AddChild(u"Задача");
    XmlCheck(task->SetAttribute(u"id", u""));
    task->AddChild(u"Текст")->SetText(u"x < y > z & \"q\"");
    // Leading line breaks and blanks survive here because the text belongs to an inner element; on
    // the outermost one they would be trimmed.
    task->AddChild(u"Строки")->SetText(u"\r\n первая \r\n вторая\r\n");
    task->AddChild(u"Пусто");
    root->AddChild(u"Задача")->AddChild(u"a")->AddChild(u"b")->SetText(u" ");
    const std::u16string before = Dump(*root);
    EXPECT_EQ(Show(Dump(*Reparse(*root))), Show(before));
}

TEST(RoundTrip, LeafRootText)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    XmlCheck(root->SetName(u"a"));
    XmlCheck(root->SetText(u"1 < 2"));
    EXPECT_EQ(Show(Reparse(*root)->Text()), "1 < 2");
}

TEST(RoundTrip, KnownExceptions)
{
    TXmlRoot root = TVelkXmlNode1::Create();
    XmlCheck(root->SetName(u"a"));
    XmlCheck(root->SetText(u"  lead"));
    EXPECT_EQ(Show(Reparse(*root)->Text()), "lead") << "the outermost text loses its leading blanks";

    TXmlRoot attrs = TVelkXmlNode1::Create();
    XmlCheck(attrs->SetName(u"a"));
    XmlCheck(attrs->SetAttribute(u"x", u"1  2"));
    XmlCheck(attrs->SetAttribute(u"y", u"3  4"));
    EXPECT_EQ(Show(Dump(*Reparse(*attrs))), "a(x=1  2,y=3 4)") << "later values lose runs of blanks";

    // "&" is written as it stands, so a text holding a literal entity reads back
    // decoded: the one ambiguity left by decoding element texts.
    TXmlRoot literal = TVelkXmlNode1::Create();
    XmlCheck(literal->SetName(u"a"));
    XmlCheck(literal->SetText(u"&lt;b&gt;"));
    EXPECT_EQ(Show(Reparse(*literal)->Text()), "<b>");
}

// ---- size and depth ------------------------------------------------------------

std::size_t Depth(const TVelkXmlNode1& ARoot)
{
    std::size_t depth = 0;
    for (const TVelkXmlNode1* node = &ARoot; node->ChildCount(); node = node->Nodes().GetNode(0)) ++depth;
    return depth;
}

TEST(Depth, MillionLevelsParseWriteAndFree)
{
    constexpr std::size_t levels = 1'000'000;
    std::u16string xml;
    for (std::size_t i = 0; i < levels; ++i) xml += u"<a>";
    xml += u"x";
    for (std::size_t i = 0; i < levels; ++i) xml += u"</a>";
    TXmlRoot root = TVelkXmlNode1::Create();
    EXPECT_TRUE(root->ParseElement(xml));
    // The root itself takes the outermost <a>, which leaves one level less below it.
    EXPECT_EQ(Depth(*root), levels - 1);
    // Equal sizes, 7,000,001 characters here, show that nothing was lost or added at any level.
    EXPECT_EQ(root->BuildXml().size(), xml.size());
    // Ends the tree inside the test body, so that a failure in the teardown belongs to this test's
    // own steps.
    root.reset();
}

TEST(Depth, MillionUnclosedLevels)
{
    TRecordingLogTarget log;
    std::u16string xml;
    for (int i = 0; i < 1'000'000; ++i) xml += u"<a>";
    // The one unclosed tag sits at the innermost level, so a single message is expected however
    // many levels are open around it.
    xml += u"<b";
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    EXPECT_TRUE(root->ParseElement(xml)) << "the innermost failure is not passed up";
    EXPECT_EQ(log.Messages.size(), 1u);
    EXPECT_EQ(Show(root->Text()), "b") << "the rest after the unclosed tag goes to every open level";
}

TEST(Size, ManyUnclosedTagsAfterDeepNesting)
{
    // Every level meets the same unclosed "<": the search for ">" must not
    // start over at each level.
    TRecordingLogTarget log;
    std::u16string xml;
    for (int i = 0; i < 20'000; ++i) xml += u"<a>";
    // Searching afresh at each level would scan nearly 20,000 characters, then one fewer each
    // time, about 200 million steps in all.
    for (int i = 0; i < 20'000; ++i) xml += u"<";
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    root->ParseElement(xml);
    // One message per open level shows that each of them did meet an unclosed tag, so the input
    // exercises the case it was built for.
    EXPECT_EQ(log.Messages.size(), 20'000u);
}

} // namespace
