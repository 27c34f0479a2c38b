#pragma once
// How content lines make components: BEGIN:<name> opens one, END closes the
// innermost open one (by depth, whatever name it gives, as libical reads it).
#include "ical/ContentLines.h"

#include <cstddef>
#include <string>
#include <vector>

// One part of a component: a property line, or a whole nested component from
// its BEGIN line to its END line.
struct TComponentPart {
    std::string Component; // the nested component's name in upper case; empty for a property
    std::size_t First = 0; // its BEGIN line, or the property line
    std::size_t Last = 0;  // its END line, or the property line

    bool IsComponent() const { return !Component.empty(); }
    bool Is(std::string_view AName) const { return Component == AName; }
};

// Nesting deeper than this is not iCalendar anyone writes: such a component
// is left out rather than followed.
inline constexpr int kMaxComponentDepth = 32;

// The parts that lie directly in ALines[AFirst, AEnd), in order. A component
// without its END, one nested too deep and a stray END are left out.
std::vector<TComponentPart> PartsOf(const TContentLines& ALines, std::size_t AFirst, std::size_t AEnd);
// The parts of the component APart, between its BEGIN and END lines.
std::vector<TComponentPart> PartsOf(const TContentLines& ALines, const TComponentPart& APart);

// The END line of the component whose BEGIN line is ALines[ABegin] (by depth),
// or ALines.size() when it has none.
std::size_t EndOfComponent(const TContentLines& ALines, std::size_t ABegin);

// The lines of a component part, BEGIN and END included.
TContentLines LinesOf(const TContentLines& ALines, const TComponentPart& APart);

// The component a BEGIN or END line names, in upper case, as libical reads it.
std::string ComponentNameOf(std::string_view ALine);
