// SetXml on any text, then GetXml and a second parse of what was written.
// Checks: no crash or sanitizer finding, statuses S_OK, and where the round
// trip is promised the second tree equals the first as written (nameless
// childless nodes are not written, texts of elements with children are not
// written, later attribute values lose runs of blanks, the outermost text
// loses its leading blanks and line breaks). Also checks the linear trimming
// against the step-by-step algorithm and decoding against encoding.
#include "xml/unXml.h"

#include "TrimTextSteps.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bytes below 0x80 stand for themselves, the others for Cyrillic and beyond,
// so seeds are plain text and the fuzzer still reaches non-ASCII names.
std::u16string Widen(const std::uint8_t* AData, std::size_t ASize)
{
    std::u16string text(ASize, u'\0');
    for (std::size_t i = 0; i < ASize; ++i)
        text[i] = AData[i] < 0x80 ? AData[i] : static_cast<char16_t>(0x0410 + (AData[i] - 0x80));
    return text;
}

[[noreturn]] void Fail(const char* AWhat)
{
    std::fprintf(stderr, "finding: %s\n", AWhat);
    std::abort();
}

bool Contains(std::u16string_view AText, std::u16string_view AAny)
{
    return AText.find_first_of(AAny) != std::u16string_view::npos;
}

bool HoldsEntity(std::u16string_view AText)
{
    return AText.find(u"&lt;") != std::u16string_view::npos || AText.find(u"&gt;") != std::u16string_view::npos;
}

bool Written(const TVelkXmlNode1& ANode) { return !ANode.Name().empty() || ANode.ChildCount() > 0; }

// Whether the design promises that the written text of ARoot reads back.
bool RoundTripPromised(const TVelkXmlNode1& ARoot)
{
    std::vector<const TVelkXmlNode1*> work{&ARoot};
    while (!work.empty()) {
        const TVelkXmlNode1& node = *work.back();
        work.pop_back();
        if (!Written(node)) continue;
        if (node.Name().empty() || Contains(node.Name(), u" <>/")) return false;
        for (const TAttribute& attribute : node.Attributes())
            if (Contains(attribute.Name, u" =<>\r\n") || Contains(attribute.Value, u"\">")) return false;
        if (node.ChildCount() == 0 && HoldsEntity(node.Text())) return false;
        for (std::size_t i = 0; i < node.ChildCount(); ++i) work.push_back(node.Nodes().GetNode(static_cast<std::int64_t>(i)));
    }
    return true;
}

// The outermost text loses leading blanks and CR LF pairs; its end tag follows
// it, so nothing comes off its end.
std::u16string LeadingTrimmed(std::u16string_view AText)
{
    for (;;) {
        if (!AText.empty() && AText.front() == u' ') AText.remove_prefix(1);
        else if (AText.size() >= 2 && AText[0] == u'\r' && AText[1] == u'\n') AText.remove_prefix(2);
        else return std::u16string(AText);
    }
}

std::vector<const TVelkXmlNode1*> WrittenChildren(const TVelkXmlNode1& ANode)
{
    std::vector<const TVelkXmlNode1*> children;
    for (std::size_t i = 0; i < ANode.ChildCount(); ++i) {
        const TVelkXmlNode1* child = ANode.Nodes().GetNode(static_cast<std::int64_t>(i));
        if (Written(*child)) children.push_back(child);
    }
    return children;
}

// AOriginal as its written text promises, against ARead as it was parsed back.
void ExpectSameTree(const TVelkXmlNode1& AOriginal, const TVelkXmlNode1& ARead)
{
    struct TPair {
        const TVelkXmlNode1* Original;
        const TVelkXmlNode1* Read;
        bool Outermost;
    };
    std::vector<TPair> work{{&AOriginal, &ARead, true}};
    while (!work.empty()) {
        const TPair pair = work.back();
        work.pop_back();
        const TVelkXmlNode1& original = *pair.Original;
        const TVelkXmlNode1& read = *pair.Read;
        if (!Written(original)) {
            if (!read.Name().empty() || !read.Attributes().empty() || !read.Text().empty() || read.ChildCount())
                Fail("an unwritten node read back with content");
            continue;
        }
        if (read.Name() != original.Name()) Fail("name differs");
        if (read.Attributes().size() != original.Attributes().size()) Fail("attribute count differs");
        for (std::size_t i = 0; i < original.Attributes().size(); ++i) {
            const TAttribute& a = original.Attributes()[i];
            const TAttribute& b = read.Attributes()[i];
            if (a.Name != b.Name) Fail("attribute name differs");
            const std::u16string expected = i == 0 ? std::u16string(a.Value) : CollapseBlankRuns(a.Value);
            if (std::u16string_view(b.Value) != expected) Fail("attribute value differs");
        }
        const std::vector<const TVelkXmlNode1*> children = WrittenChildren(original);
        std::u16string text;
        if (original.ChildCount() == 0)
            text = pair.Outermost ? LeadingTrimmed(original.Text()) : std::u16string(original.Text());
        if (read.Text() != text) Fail("text differs");
        if (read.ChildCount() != children.size()) Fail("child count differs");
        for (std::size_t i = 0; i < children.size(); ++i)
            work.push_back({children[i], read.Nodes().GetNode(static_cast<std::int64_t>(i)), false});
    }
}

struct TCountingLogTarget : TXmlLogTarget {
    TCountingLogTarget()
    {
        OnLog = [this](TLogGroupMessage, TLogTypeMessage, std::string_view, const TParams&) {
            ++Messages;
            return true;
        };
    }
    int Messages = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const std::u16string text = Widen(AData, ASize);

    TCountingLogTarget log;
    TXmlRoot root = TVelkXmlNode1::Create(&log);
    if (root->SetXml(text) != S_OK) Fail("SetXml failed");
    std::u16string xml;
    if (root->GetXml(xml) != S_OK) Fail("GetXml failed");

    TCountingLogTarget logAgain;
    TXmlRoot again = TVelkXmlNode1::Create(&logAgain);
    const bool parsed = again->ParseElement(xml);
    if (RoundTripPromised(*root)) {
        if (!parsed) Fail("written text did not parse");
        if (logAgain.Messages) Fail("written text logged a parse error");
        ExpectSameTree(*root, *again);
    }

    if (text.size() <= 512) {
        const TTrimFlags flags = ASize ? AData[0] % 8 : 0;
        std::u16string trimmed = text;
        TrimText(trimmed, flags);
        if (trimmed != TrimTextByTheSteps(text, flags)) Fail("TrimText differs from its steps");
    }
    if (!HoldsEntity(text) && DecodeText(EncodeText(text)) != text) Fail("decoding does not undo encoding");
    return 0;
}
