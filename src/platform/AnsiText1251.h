#pragma once
// Windows-1251, the default code page, converted without iconv.
#include <string>
#include <string_view>

void AppendAnsiToWide1251(std::u16string& AOut, std::string_view AText);
void AppendWideToAnsi1251(std::string& AOut, std::u16string_view AText);
// The same, answering whether AText holds a CR or an LF: found in the same pass.
bool AppendWideToAnsi1251FindingBreaks(std::string& AOut, std::u16string_view AText);
