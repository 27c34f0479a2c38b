#include "platform/AnsiText1251.h"

#include "platform/AnsiTextBlocks.h"
#include "platform/AnsiTextTables.h"

#include <algorithm>

namespace {

// The wide text of AText written at AOut (AText.size() units).
void Decode1251(std::string_view AText, char16_t* AOut)
{
    const auto* in = reinterpret_cast<const unsigned char*>(AText.data());
    const std::size_t size = AText.size();
    std::size_t i = 0;
    for (; i + kDecodeBlock <= size; i += kDecodeBlock) {
        if (DecodeCommonBlock(in + i, AOut + i)) continue;
        for (std::size_t k = 0; k < kDecodeBlock; ++k) AOut[i + k] = kDecode1251[in[i + k]];
    }
    for (; i < size; ++i) AOut[i] = kDecode1251[in[i]];
}

// The bytes of AText written at AOut (AText.size() at most); answers how many.
// A surrogate pair is one character the code page lacks: one '?'. With
// ABreaks, whether AText holds a CR or an LF is noticed on the way.
std::size_t Encode1251(std::u16string_view AText, char* AOut, bool* ABreaks = nullptr)
{
    const char16_t* in = AText.data();
    const std::size_t size = AText.size();
    std::size_t used = 0;
    bool breaks = false;
    for (std::size_t i = 0; i < size;) {
        if (i + kEncodeBlock <= size) {
            if (ABreaks) breaks = BreaksInBlock(in + i) || breaks;
            if (EncodeCommonBlock(in + i, AOut + used)) {
                used += kEncodeBlock;
                i += kEncodeBlock;
                continue;
            }
            if (((Load64(in + i) | Load64(in + i + 4)) & kBelow2000Units) == 0) {
                for (std::size_t k = 0; k < kEncodeBlock; ++k)
                    AOut[used + k] = static_cast<char>(kEncode1251[in[i + k]]);
                used += kEncodeBlock;
                i += kEncodeBlock;
                continue;
            }
        }
        for (const std::size_t end = std::min(size, i + kEncodeBlock); i < end;) {
            const char16_t c = in[i++];
            breaks = breaks || c == u'\n' || c == u'\r';
            if (c < kEncodeTableEnd) {
                AOut[used++] = static_cast<char>(kEncode1251[c]);
                continue;
            }
            if (IsHighSurrogate(c) && i < size && IsLowSurrogate(in[i])) ++i;
            AOut[used++] = kMissing;
        }
    }
    if (ABreaks) *ABreaks = breaks;
    return used;
}

} // namespace

void AppendAnsiToWide1251(std::u16string& AOut, std::string_view AText)
{
    const std::size_t start = AOut.size();
    AOut.resize(start + AText.size());
    Decode1251(AText, AOut.data() + start);
}

void AppendWideToAnsi1251(std::string& AOut, std::u16string_view AText)
{
    const std::size_t start = AOut.size();
    AOut.resize(start + AText.size()); // one byte per unit at most
    AOut.resize(start + Encode1251(AText, AOut.data() + start));
}

bool AppendWideToAnsi1251FindingBreaks(std::string& AOut, std::u16string_view AText)
{
    const std::size_t start = AOut.size();
    bool breaks = false;
    AOut.resize(start + AText.size());
    AOut.resize(start + Encode1251(AText, AOut.data() + start, &breaks));
    return breaks;
}
