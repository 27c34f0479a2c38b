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

} // namespace

std::string ComponentNameOf(std::string_view ALine)
{
    const std::size_t colon = ALine.find(':');
    std::string name;
    if (colon == std::string_view::npos) return name;
    for (const char c : ALine.substr(colon + 1))
        if (!std::isspace(static_cast<unsigned char>(c))) name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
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
        // A nested component: to the END that brings the depth back.
        const std::size_t begin = i;
        int depth = 1;
        int deepest = 1;
        for (++i; i < AEnd && depth > 0; ++i) {
            const TLineRole inner = RoleOf(ALines[i]);
            if (inner == TLineRole::Begin) deepest = std::max(deepest, ++depth);
            if (inner == TLineRole::End) --depth;
        }
        --i; // the loop's own step comes next
        if (depth > 0) break; // no END: what follows belonged to it
        std::string name = ComponentNameOf(ALines[begin]);
        if (deepest <= kMaxComponentDepth && !name.empty()) parts.push_back({std::move(name), begin, i});
    }
    return parts;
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
