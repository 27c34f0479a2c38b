#pragma once
// Content lines handed to libical's parser, and properties back to lines.
#include "ical/ContentLines.h"
#include "ical/IcalHandles.h"

// The component libical builds from ALines[AFirst..ALast] (its BEGIN line to
// its END line); none when libical builds none or the lines leave it open.
TIcalComponentPtr ParseComponent(const TContentLines& ALines, std::size_t AFirst, std::size_t ALast);
// One property line as libical reads it; none for a line it cannot read and
// for a BEGIN or END line.
TIcalPropertyPtr ParseProperty(std::string_view ALine);
// A property as libical writes it, as one unfolded content line.
std::string LineOf(icalproperty* AProperty);

// An X- property line (AName: its name) holding AValue as libical writes
// text, and the value of such a line read back; empty for what is none.
// Plain lines take the short cut of PlainLines.h; the ...ByLibical forms
// never do.
std::string XPropertyLine(std::string_view AName, const std::string& AValue);
std::string XPropertyValue(std::string_view ALine);
std::string XPropertyLineByLibical(std::string_view AName, const std::string& AValue);
std::string XPropertyValueByLibical(std::string_view ALine);

// A UID line as libical writes it, and the UID of such a line read back;
// empty for a line that holds none.
std::string UidLine(const std::string& AUid);
std::string UidOfLine(std::string_view ALine);
std::string UidLineByLibical(const std::string& AUid);
std::string UidOfLineByLibical(std::string_view ALine);
