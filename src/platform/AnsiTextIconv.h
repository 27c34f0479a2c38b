#pragma once
// Code pages other than Windows-1251 and UTF-8, through the C library's iconv.
#include <iconv.h>
#include <mutex>
#include <string>
#include <string_view>

const char* WideCharsetName();

struct TIconvPair {
    iconv_t ToWide = reinterpret_cast<iconv_t>(-1);
    iconv_t FromWide = reinterpret_cast<iconv_t>(-1);
    std::mutex Lock; // an iconv descriptor serves one conversion at a time
};

bool IsOpen(iconv_t ADescriptor);
// A byte the code page does not know reads as U+FFFD; a character it lacks is
// written as '?'.
std::u16string AnsiToWideIconv(TIconvPair& APair, std::string_view AText);
std::string WideToAnsiIconv(TIconvPair& APair, std::u16string_view AText);
