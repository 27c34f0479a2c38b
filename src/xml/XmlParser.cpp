// The parser: one forward scan over the caller's text. Views into that text
// mark what is read; nothing is copied but names, values and element texts.
// Nested elements are kept on an explicit stack, so depth is bounded only by
// memory.
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr std::u16string_view kNoCloseInElement = u"Не найден закрывающий символ \">\"";
constexpr std::u16string_view kNoCloseInContent = u"Не найдена закрывающая символ \">\"";

const char16_t* FindChar(const char16_t* AFrom, const char16_t* AEnd, char16_t AChar)
{
    while (AFrom != AEnd && *AFrom != AChar) ++AFrom;
    return AFrom;
}

// The next "<", noting whether an "&" comes before it.
const char16_t* FindTagStart(const char16_t* AFrom, const char16_t* AEnd, bool& AAmpersand)
{
    AAmpersand = false;
    for (; AFrom != AEnd; ++AFrom) {
        const char16_t c = *AFrom;
        if (c == u'<') break;
        if (c == u'&') AAmpersand = true;
    }
    return AFrom;
}

template <class S>
void AssignText(S& ATarget, std::u16string_view AText, bool AAmpersand)
{
    if (!AAmpersand) {
        ATarget.assign(AText);
    } else {
        ATarget.clear();
        AppendDecodedText(ATarget, AText);
    }
}

// The text of a tag: between "<" and its ">", without a closing "/".
struct TTag {
    std::u16string_view Text;
    bool SelfClosing = false;
};

TTag CutTag(const char16_t* AStart, const char16_t* AClose)
{
    const bool selfClosing = AClose != AStart && AClose[-1] == u'/';
    return {std::u16string_view(AStart, static_cast<std::size_t>(AClose - AStart) - (selfClosing ? 1 : 0)), selfClosing};
}

bool IsEndTag(std::u16string_view ATag, std::u16string_view AEndName)
{
    return ATag.size() == AEndName.size() + 1 && ATag.front() == u'/' && ATag.substr(1) == AEndName;
}

} // namespace

bool TVelkXmlNode1::ParseElement(std::u16string_view AText)
{
    CheckAlive();
    FText.clear();
    const char16_t* const end = AText.data() + AText.size();
    bool ampersand = false;
    const char16_t* open = FindTagStart(AText.data(), end, ampersand);
    AssignText(FText, std::u16string_view(AText.data(), static_cast<std::size_t>(open - AText.data())), ampersand);
    if (open == end) return true;

    const char16_t* close = FindChar(open + 1, end, u'>');
    if (close == end) {
        LogError(kNoCloseInElement);
        return false;
    }
    const TTag tag = CutTag(open + 1, close);
    ParseTag(tag.Text);
    std::u16string_view rest = TrimTextEnds(std::u16string_view(close + 1, static_cast<std::size_t>(end - close - 1)),
                                            tfLeadingBlanks | tfTrailingBlanks);
    // A self-closing root is complete: with nothing after it that is success.
    if (tag.SelfClosing && rest.empty()) return true;
    return ParseContent(rest, FName);
}

bool TVelkXmlNode1::ParseContent(std::u16string_view& AText, std::u16string_view AEndName)
{
    if (AText.empty()) return false;
    CheckAlive();
    struct TOpen {
        TVelkXmlNode1* Node;
        std::u16string_view EndName;
    };
    std::vector<TOpen> open{{this, AEndName}};
    const TXmlNodeArenaHold arena;
    const char16_t* p = AText.data();
    const char16_t* const end = p + AText.size();
    const char16_t* noCloseFrom = end; // no ">" stands at or after this point

    for (;;) {
        TVelkXmlNode1* const node = open.back().Node;
        bool ampersand = false;
        const char16_t* tagStart = FindTagStart(p, end, ampersand);
        if (tagStart == end) {
            // Text without a further tag belongs to every element still open,
            // and the caller sees it unconsumed.
            std::u16string tail;
            AssignText(tail, std::u16string_view(p, static_cast<std::size_t>(end - p)), ampersand);
            for (const TOpen& level : open) level.Node->FText += tail;
            AText = std::u16string_view(p, static_cast<std::size_t>(end - p));
            return true;
        }
        AssignText(node->FText, std::u16string_view(p, static_cast<std::size_t>(tagStart - p)), ampersand);
        p = tagStart + 1;

        const char16_t* close = p >= noCloseFrom ? end : FindChar(p, end, u'>');
        if (close == end) {
            noCloseFrom = p;
            node->LogError(kNoCloseInContent);
            open.pop_back();
            if (open.empty()) {
                AText = std::u16string_view(p, static_cast<std::size_t>(end - p));
                return false;
            }
            continue;
        }
        const TTag tag = CutTag(p, close);
        p = close + 1;
        if (!tag.SelfClosing && IsEndTag(tag.Text, open.back().EndName)) {
            open.pop_back();
            if (open.empty()) {
                AText = std::u16string_view(p, static_cast<std::size_t>(end - p));
                return true;
            }
            continue;
        }
        TVelkXmlNode1* child = node->FNodes.AddNode({}, arena.get());
        child->ParseTag(tag.Text);
        // A child whose content would start at the very end has none: its parse
        // fails at once and its parent goes on.
        if (!tag.SelfClosing && p != end) open.push_back({child, child->FName});
    }
}

void TVelkXmlNode1::ParseTag(std::u16string_view ATagText)
{
    CheckAlive();
    const std::size_t blank = ATagText.find(u' ');
    if (blank == std::u16string_view::npos) {
        FName.assign(ATagText);
        return;
    }
    FName.assign(ATagText.substr(0, blank));
    std::u16string_view rest = ATagText.substr(blank + 1);
    FAttributes.reserve(FAttributes.size() + static_cast<std::size_t>(std::count(rest.begin(), rest.end(), u'=')));

    // After each value the rest is trimmed with runs of blanks shrunk. Once
    // shrunk, every later rest is a tail of run-free text, so the runs are
    // shrunk (into one copy) at most once per tag.
    std::u16string shrunk;
    bool runFree = false;
    auto trimRest = [&](std::u16string_view ARest) {
        ARest = TrimTextEnds(ARest, tfLeadingBlanks | tfTrailingBlanks);
        if (!runFree) {
            runFree = true;
            if (ARest.find(u"  ") != std::u16string_view::npos) {
                shrunk = CollapseBlankRuns(ARest);
                ARest = shrunk;
            }
        }
        return ARest;
    };
    // Exact-name lookups stay linear in tags with very many attributes.
    std::unordered_map<std::u16string, std::size_t> index;
    auto store = [&](std::u16string_view AName, std::u16string_view AValue) {
        if (FAttributes.size() < 16) {
            SetAttributeValue(AName, AValue);
            return;
        }
        if (index.empty())
            for (std::size_t i = 0; i < FAttributes.size(); ++i) index.emplace(std::u16string(FAttributes[i].Name), i);
        if (AName.empty()) return;
        const auto [found, added] = index.emplace(std::u16string(AName), FAttributes.size());
        if (added) AppendAttribute(AName, AValue);
        else FAttributes[found->second].Value.assign(AValue);
    };

    while (!rest.empty()) {
        const std::size_t equals = rest.find(u'=');
        if (equals == std::u16string_view::npos) break;
        const std::u16string_view name = rest.substr(0, equals);
        rest.remove_prefix(equals + 1);
        std::u16string_view value;
        if (!rest.empty()) {
            const bool quoted = rest.front() == u'"';
            if (quoted) rest.remove_prefix(1);
            const std::size_t stop = rest.find(quoted ? u'"' : u' ');
            if (stop == std::u16string_view::npos) {
                // An unterminated value runs to the end of the tag.
                value = rest;
                rest = {};
            } else {
                value = rest.substr(0, stop);
                rest = trimRest(rest.substr(stop + 1));
            }
        }
        store(name, value);
    }
}
