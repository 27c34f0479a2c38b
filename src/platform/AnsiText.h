#pragma once
// Conversions between wide text (UTF-16) and narrow "ANSI" text, the bytes of the
// system's ANSI code page. Windows-1251 by default, so files written by the
// Windows original read back byte for byte; ZM_ANSI_CODEPAGE names any code page
// iconv knows (UTF-8 included). A character the code page lacks becomes '?'.
#include <string>
#include <string_view>

inline constexpr const char* kAnsiCodePageEnv = "ZM_ANSI_CODEPAGE";
inline constexpr const char* kDefaultAnsiCodePage = "WINDOWS-1251";

std::u16string AnsiToWide(std::string_view AText);
std::string WideToAnsi(std::u16string_view AText);
// The same, appended to AOut: a caller that builds a file or a line in one
// buffer pays no string of its own per text.
void AppendAnsiToWide(std::u16string& AOut, std::string_view AText);
void AppendWideToAnsi(std::string& AOut, std::u16string_view AText);
// The same for a text that must stay on one line: a CR or an LF in it is
// written as a blank. Found in the same pass where the code page allows.
void AppendWideToAnsiOneLine(std::string& AOut, std::u16string_view AText);

// UTF-8 is the encoding of file names and of Qt's narrow strings on Linux.
std::u16string Utf8ToWide(std::string_view AText);
std::string WideToUtf8(std::u16string_view AText);
void AppendUtf8ToWide(std::u16string& AOut, std::string_view AText);
void AppendWideToUtf8(std::string& AOut, std::u16string_view AText);

// The code page in force: read once from ZM_ANSI_CODEPAGE, or the default.
const std::string& AnsiCodePageName();
// Switches the code page (tests, start-up). Throws EConvertError for a name the
// C library does not know; the previous code page then stays in force.
void SetAnsiCodePage(const std::string& AName);
