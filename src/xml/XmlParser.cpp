// The parser: one forward scan over the text. Positions mark what is read;
// nothing of the remaining text is copied per tag. A parse through
// ParseElement first copies its text once into the arena of the new nodes,
// which then point into that copy for their names, texts and values (decoded
// or shrunk there in place) instead of copying each one. Nested elements wait
// on an explicit stack, so depth is bounded only by memory.
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::u16string_view kNoCloseInElement = u"Не найден закрывающий символ \">\"";
constexpr std::u16string_view kNoCloseInContent = u"Не найдена закрывающая символ \">\"";

// The scans look at eight characters at a time where SSE2 is there (every
// x86-64), one at a time otherwise and for the last few.
#ifdef __SSE2__
unsigned Matches(const char16_t* AAt, __m128i AChar)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, AChar)));
}
#endif

const char16_t* FindChar(const char16_t* AFrom, const char16_t* AEnd, char16_t AChar)
{
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(AChar));
    for (; AEnd - AFrom >= 8; AFrom += 8)
        if (const unsigned found = Matches(AFrom, wanted)) return AFrom + __builtin_ctz(found) / 2;
#endif
    while (AFrom != AEnd && *AFrom != AChar) ++AFrom;
    return AFrom;
}

// The next "<", noting whether an "&" comes before it.
const char16_t* FindTagStart(const char16_t* AFrom, const char16_t* AEnd, bool& AAmpersand)
{
    AAmpersand = false;
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi16('<'), ampersand = _mm_set1_epi16('&');
    for (; AEnd - AFrom >= 8; AFrom += 8) {
        const unsigned opens = Matches(AFrom, open);
        const unsigned ampersands = Matches(AFrom, ampersand);
        if (opens) {
            const unsigned first = static_cast<unsigned>(__builtin_ctz(opens));
            if (ampersands & ((1u << first) - 1)) AAmpersand = true;
            return AFrom + first / 2;
        }
        if (ampersands) AAmpersand = true;
    }
#endif
    for (; AFrom != AEnd; ++AFrom) {
        const char16_t c = *AFrom;
        if (c == u'<') break;
        if (c == u'&') AAmpersand = true;
    }
    return AFrom;
}

// The text of a tag: between "<" and its ">", without a closing "/".
struct TTag {
    char16_t* Start;
    std::size_t Size;
    bool SelfClosing;
    std::u16string_view View() const { return {Start, Size}; }
};

TTag CutTag(char16_t* AStart, const char16_t* AClose)
{
    const bool selfClosing = AClose != AStart && AClose[-1] == u'/';
    return {AStart, static_cast<std::size_t>(AClose - AStart) - (selfClosing ? 1 : 0), selfClosing};
}

bool IsEndTag(std::u16string_view ATag, std::u16string_view AEndName)
{
    return ATag.size() == AEndName.size() + 1 && ATag.front() == u'/' && ATag.substr(1) == AEndName;
}

// Decodes [AFrom, ATo) over itself; the decoded text is never longer.
std::size_t DecodeInPlace(char16_t* AFrom, const char16_t* ATo)
{
    char16_t* out = AFrom;
    for (const char16_t* in = AFrom; in != ATo;) {
        if (*in == u'&' && ATo - in >= 4 && in[2] == u't' && in[3] == u';' && (in[1] == u'l' || in[1] == u'g')) {
            *out++ = in[1] == u'l' ? u'<' : u'>';
            in += 4;
        } else {
            *out++ = *in++;
        }
    }
    return static_cast<std::size_t>(out - AFrom);
}

// Shrinks runs of blanks over itself.
std::size_t CollapseInPlace(char16_t* AFrom, std::size_t ASize)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < ASize; ++i)
        if (!(AFrom[i] == u' ' && i + 1 < ASize && AFrom[i + 1] == u' ')) AFrom[out++] = AFrom[i];
    return out;
}

} // namespace

// Where the characters of a parse come from: the caller's text, read only and
// copied into each node, or the parse's own copy, which nodes of the same
// arena point into.
class TXmlParser {
public:
    static bool Element(TVelkXmlNode1& ANode, std::u16string_view AText);
    static bool Content(TVelkXmlNode1& ANode, std::u16string_view& AText, std::u16string_view AEndName, bool AOwnCopy);
    static void Tag(TVelkXmlNode1& ANode, TTag ATag, bool AInPlace);

private:
    static void SetText(TXmlText& ATarget, char16_t* AFrom, char16_t* ATo, bool AAmpersand, bool AInPlace)
    {
        if (AInPlace) {
            ATarget.borrow(AFrom, AAmpersand ? DecodeInPlace(AFrom, ATo) : static_cast<std::size_t>(ATo - AFrom));
        } else if (!AAmpersand) {
            ATarget.assign(std::u16string_view(AFrom, static_cast<std::size_t>(ATo - AFrom)));
        } else {
            ATarget.clear();
            AppendDecodedText(ATarget, std::u16string_view(AFrom, static_cast<std::size_t>(ATo - AFrom)));
        }
    }
};

bool TXmlParser::Element(TVelkXmlNode1& ANode, std::u16string_view AText)
{
    ANode.CheckAlive();
    ANode.FText.clear();
    // The caller's text is only read here; the const goes for the helpers.
    char16_t* const begin = const_cast<char16_t*>(AText.data());
    char16_t* const end = begin + AText.size();
    bool ampersand = false;
    char16_t* open = const_cast<char16_t*>(FindTagStart(begin, end, ampersand));
    SetText(ANode.FText, begin, open, ampersand, false);
    if (open == end) return true;

    const char16_t* close = FindChar(open + 1, end, u'>');
    if (close == end) {
        ANode.LogError(kNoCloseInElement);
        return false;
    }
    const TTag tag = CutTag(open + 1, close);
    Tag(ANode, tag, false);
    std::u16string_view rest = TrimTextEnds(std::u16string_view(close + 1, static_cast<std::size_t>(end - close - 1)),
                                            tfLeadingBlanks | tfTrailingBlanks);
    // A self-closing root is complete: with nothing after it that is success.
    if (tag.SelfClosing && rest.empty()) return true;
    return Content(ANode, rest, ANode.FName, true);
}

bool TXmlParser::Content(TVelkXmlNode1& ANode, std::u16string_view& AText, std::u16string_view AEndName, bool AOwnCopy)
{
    if (AText.empty()) return false;
    ANode.CheckAlive();
    const TXmlNodeArenaHold arena;
    char16_t* begin = const_cast<char16_t*>(AText.data());
    if (AOwnCopy) {
        begin = static_cast<char16_t*>(arena.get()->allocate(AText.size() * sizeof(char16_t), alignof(char16_t)));
        std::memcpy(begin, AText.data(), AText.size() * sizeof(char16_t));
    }
    char16_t* p = begin;
    char16_t* const end = begin + AText.size();
    const char16_t* noCloseFrom = end; // no ">" stands at or after this point
    auto leave = [&](bool AResult) {
        AText = AText.substr(static_cast<std::size_t>(p - begin));
        return AResult;
    };

    struct TOpen {
        TVelkXmlNode1* Node;
        std::u16string_view EndName;
        bool InPlace; // a node of this parse may point into its copy
    };
    std::vector<TOpen> open{{&ANode, AEndName, false}};
    for (;;) {
        const TOpen level = open.back();
        bool ampersand = false;
        char16_t* tagStart = const_cast<char16_t*>(FindTagStart(p, end, ampersand));
        if (tagStart == end) {
            // Text without a further tag belongs to every element still open,
            // and the caller sees it unconsumed.
            TXmlText tail;
            SetText(tail, p, end, ampersand, false);
            for (const TOpen& each : open) each.Node->FText += tail;
            return leave(true);
        }
        SetText(level.Node->FText, p, tagStart, ampersand, level.InPlace);
        p = tagStart + 1;

        const char16_t* close = p >= noCloseFrom ? end : FindChar(p, end, u'>');
        if (close == end) {
            noCloseFrom = p;
            arena.get()->Flush(); // the handler might end nodes of this parse
            level.Node->LogError(kNoCloseInContent);
            open.pop_back();
            if (open.empty()) return leave(false);
            continue;
        }
        const TTag tag = CutTag(p, close);
        p = const_cast<char16_t*>(close) + 1;
        if (!tag.SelfClosing && IsEndTag(tag.View(), level.EndName)) {
            open.pop_back();
            if (open.empty()) return leave(true);
            continue;
        }
        TVelkXmlNode1* child = level.Node->FNodes.AddNode({}, arena.get());
        Tag(*child, tag, AOwnCopy);
        // A child whose content would start at the very end has none: its parse
        // fails at once and its parent goes on.
        if (!tag.SelfClosing && p != end) open.push_back({child, child->FName, AOwnCopy});
    }
}

void TXmlParser::Tag(TVelkXmlNode1& ANode, TTag ATag, bool AInPlace)
{
    auto setText = [AInPlace](TXmlText& ATarget, std::u16string_view AText) {
        if (AInPlace) ATarget.borrow(const_cast<char16_t*>(AText.data()), AText.size());
        else ATarget.assign(AText);
    };
    const std::u16string_view text = ATag.View();
    const std::size_t blank = text.find(u' ');
    if (blank == std::u16string_view::npos) {
        setText(ANode.FName, text);
        return;
    }
    setText(ANode.FName, text.substr(0, blank));
    std::u16string_view rest = text.substr(blank + 1);
    ANode.FAttributes.reserve(ANode.FAttributes.size() + static_cast<std::size_t>(std::count(rest.begin(), rest.end(), u'=')));

    // After each value the rest is trimmed with runs of blanks shrunk. Once
    // shrunk, every later rest is a tail of run-free text, so the runs are
    // shrunk (in place, or into one copy) at most once per tag.
    std::u16string shrunk;
    bool runFree = false;
    auto trimRest = [&](std::u16string_view ARest) {
        ARest = TrimTextEnds(ARest, tfLeadingBlanks | tfTrailingBlanks);
        if (!runFree) {
            runFree = true;
            if (ARest.find(u"  ") != std::u16string_view::npos) {
                if (AInPlace) {
                    auto* start = const_cast<char16_t*>(ARest.data());
                    ARest = std::u16string_view(start, CollapseInPlace(start, ARest.size()));
                } else {
                    shrunk = CollapseBlankRuns(ARest);
                    ARest = shrunk;
                }
            }
        }
        return ARest;
    };
    // Exact-name lookups stay linear in tags with very many attributes.
    std::unordered_map<std::u16string, std::size_t> index;
    auto store = [&](std::u16string_view AName, std::u16string_view AValue) {
        TAttributes& attributes = ANode.FAttributes;
        if (AName.empty()) return;
        std::size_t at = attributes.size();
        if (attributes.size() < 16) {
            for (std::size_t i = 0; i < attributes.size() && at == attributes.size(); ++i)
                if (attributes[i].Name == AName) at = i;
        } else {
            if (index.empty())
                for (std::size_t i = 0; i < attributes.size(); ++i) index.emplace(std::u16string(attributes[i].Name), i);
            at = index.emplace(std::u16string(AName), attributes.size()).first->second;
        }
        if (at == attributes.size()) {
            std::pmr::memory_resource* memory = attributes.get_allocator().resource();
            attributes.push_back({TXmlText(memory), TXmlText(memory)});
            setText(attributes.back().Name, AName);
        }
        setText(attributes[at].Value, AValue);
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

bool TVelkXmlNode1::ParseElement(std::u16string_view AText) { return TXmlParser::Element(*this, AText); }

bool TVelkXmlNode1::ParseContent(std::u16string_view& AText, std::u16string_view AEndName)
{
    return TXmlParser::Content(*this, AText, AEndName, false);
}

void TVelkXmlNode1::ParseTag(std::u16string_view ATagText)
{
    CheckAlive();
    TXmlParser::Tag(*this, {const_cast<char16_t*>(ATagText.data()), ATagText.size(), false}, false);
}
