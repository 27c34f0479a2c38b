/*
 * Splits unfolded lines into properties and nested components by counting BEGIN and END lines.
 * PartsOf gives one level at a time as index ranges into the caller's lines, so the ranges hold
 * only while those lines stay unchanged.
 */
#include "ical/ComponentParts.h"

#include <algorithm>
#include <cctype>

namespace {

enum class TLineRole { Property, Begin, End };

TLineRole RoleOf(std::string_view ALine)
{
    if (HasName(ALine, "BEGIN")) return TLineRole::Begin;
    if (HasName(ALine, "END")) return TLineRole::End;
    return TLineRole::Property;
}

// How deep components nest between a BEGIN line and its END line.
int DepthWithin(const TContentLines& ALines, std::size_t ABegin, std::size_t AEnd)
{
    int depth = 0;
    int deepest = 0;
    for (std::size_t i = ABegin; i <= AEnd; ++i) {
        const TLineRole role = RoleOf(ALines[i]);
        // The component itself counts as 1, so a VTODO holding a VALARM gives 2.
        if (role == TLineRole::Begin) deepest = std::max(deepest, ++depth);
        if (role == TLineRole::End) --depth;
    }
    return deepest;
}

} // namespace

std::string ComponentNameOf(std::string_view ALine)
{
    const std::size_t colon = ALine.find(':');
    std::string name;
    if (colon == std::string_view::npos) return name;
    // Blanks are dropped and letters raised, so "BEGIN: vTodo" gives VTODO.
    for (const char c : ALine.substr(colon + 1))
        if (!std::isspace(static_cast<unsigned char>(c))) name.push_back(AsciiUpper(c));
    return name;
}

std::vector<TComponentPart> PartsOf(const TContentLines& ALines, std::size_t AFirst, std::size_t AEnd)
{
    std::vector<TComponentPart> parts;
    for (std::size_t i = AFirst; i < AEnd; ++i) {
        const TLineRole role = RoleOf(ALines[i]);
        if (role == TLineRole::Property) {
            parts.push_back({{}, i, i});
            continue;
        }
        if (role == TLineRole::End) continue; // stray
        const std::size_t begin = i;
        // Moving i to the END line lets the loop go on behind the component, even when it is left
        // out for its depth or its missing name.
        i = EndOfComponent(ALines, begin);
        if (i >= AEnd) break; // no END: what follows belonged to it
        std::string name = ComponentNameOf(ALines[begin]);
        if (DepthWithin(ALines, begin, i) <= kMaxComponentDepth && !name.empty())
            parts.push_back({std::move(name), begin, i});
    }
    return parts;
}

std::size_t EndOfComponent(const TContentLines& ALines, std::size_t ABegin)
{
    int depth = 1;
    for (std::size_t i = ABegin + 1; i < ALines.size(); ++i) {
        const TLineRole role = RoleOf(ALines[i]);
        if (role == TLineRole::Begin) ++depth;
        // The name on the END line is not compared. With BEGIN at 3 and 5 and END at 7 and 9, a
        // start at 3 counts 1, 2, 1, 0 and returns 9.
        if (role == TLineRole::End && --depth == 0) return i;
    }
    // No line has this index, which is how PartsOf notices a missing END.
    return ALines.size();
}

std::vector<TComponentPart> PartsOf(const TContentLines& ALines, const TComponentPart& APart)
{
    if (!APart.IsComponent()) return {};
    return PartsOf(ALines, APart.First + 1, APart.Last);
}

TContentLines LinesOf(const TContentLines& ALines, const TComponentPart& APart)
{
    return TContentLines(ALines.begin() + static_cast<std::ptrdiff_t>(APart.First),
                         ALines.begin() + static_cast<std::ptrdiff_t>(APart.Last) + 1);
}
