#include "platform/AnsiText.h"
#include "platform/AnsiTextUnicode.h"

std::u16string Utf8ToWide(std::string_view AText)
{
    std::u16string result;
    AppendUtf8ToWide(result, AText);
    return result;
}

std::string WideToUtf8(std::u16string_view AText)
{
    std::string result;
    AppendWideToUtf8(result, AText);
    return result;
}

// Both ways write into room made beforehand (a byte gives at most one unit, a
// unit at most three bytes) and cut it to what was written: appending one by
// one costs a check of the room per character.
void AppendUtf8ToWide(std::u16string& AOut, std::string_view AText)
{
    const std::size_t start = AOut.size();
    AOut.resize(start + AText.size());
    char16_t* out = AOut.data() + start;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(AText[i]); };
    for (std::size_t i = 0; i < AText.size();) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (no overlong forms,
        // no surrogates, nothing above U+10FFFF).
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; }
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3; code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4; code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        ++i;
        int taken = 1;
        while (length && taken < length && i < AText.size()) {
            const unsigned char next = byte(i);
            if (next < low || next > high) break;
            code = (code << 6) | (next & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++i;
            ++taken;
        }
        if (!length || taken < length) {
            *out++ = kReplacement; // one for the whole broken piece
        } else if (code >= 0x10000) {
            *out++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(code);
        }
    }
    AOut.resize(static_cast<std::size_t>(out - AOut.data()));
}

void AppendWideToUtf8(std::string& AOut, std::u16string_view AText)
{
    const std::size_t start = AOut.size();
    AOut.resize(start + 3 * AText.size());
    char* out = AOut.data() + start;
    const auto put = [&out](char32_t AByte) { *out++ = static_cast<char>(AByte); };
    for (std::size_t i = 0; i < AText.size();) {
        if (AText[i] < 0x80) {
            put(AText[i++]);
            continue;
        }
        const char32_t code = NextCodePoint(AText, i);
        if (code < 0x800) {
            put(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            put(0xE0 | (code >> 12));
            put(0x80 | ((code >> 6) & 0x3F));
        } else {
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
        }
        put(0x80 | (code & 0x3F));
    }
    AOut.resize(static_cast<std::size_t>(out - AOut.data()));
}
