#include "platform/AnsiText.h"

#include "platform/Errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kReplacement = u'\xFFFD';
constexpr char kMissing = '?';

// Windows-1251, upper half. 0x98 is unassigned there; it maps to U+0098 (as the
// web's index does) so every byte of a file written on Windows reads back.
constexpr std::array<char16_t, 64> k1251High = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};

// Every byte's character, for the way in.
constexpr std::array<char16_t, 256> kDecode1251 = [] {
    std::array<char16_t, 256> table{};
    for (unsigned b = 0; b < 0x80; ++b) table[b] = static_cast<char16_t>(b);
    for (unsigned b = 0x80; b < 0xC0; ++b) table[b] = k1251High[b - 0x80];
    for (unsigned b = 0xC0; b < 0x100; ++b) table[b] = static_cast<char16_t>(b + 0x350);
    return table;
}();

// The byte of every character below U+2200 (the code page's last one is
// U+2122), '?' where it has none; characters above are looked up apart.
constexpr char16_t kEncodeTableEnd = 0x2200;
constexpr std::array<unsigned char, kEncodeTableEnd> kEncode1251 = [] {
    std::array<unsigned char, kEncodeTableEnd> table{};
    for (auto& byte : table) byte = kMissing;
    for (unsigned b = 0; b < 256; ++b)
        if (kDecode1251[b] < kEncodeTableEnd) table[kDecode1251[b]] = static_cast<unsigned char>(b);
    return table;
}();

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One code point of UTF-16 at AText[i]; advances i. Unpaired surrogates give
// U+FFFD.
inline char32_t NextCodePoint(std::u16string_view AText, std::size_t& i)
{
    const char16_t c = AText[i++];
    if (IsHighSurrogate(c)) {
        if (i < AText.size() && IsLowSurrogate(AText[i]))
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (AText[i++] - 0xDC00);
        return kReplacement;
    }
    return IsLowSurrogate(c) ? kReplacement : c;
}

// Texts go in blocks. ASCII and the contiguous Cyrillic letters (U+0410..
// U+044F, bytes 0xC0..0xFF), the common case, are converted a block at once;
// a block with other characters below U+2000 goes through the table without
// a branch per unit; anything else is taken one character at a time.
constexpr std::size_t kEncodeBlock = 8;
constexpr std::size_t kDecodeBlock = 16;
constexpr std::uint64_t kBelow2000Units = 0xE000E000E000E000u;

inline std::uint64_t Load64(const void* AIn)
{
    std::uint64_t word;
    std::memcpy(&word, AIn, sizeof word);
    return word;
}

// Sixteen bytes of ASCII and Cyrillic widened at AOut; false (and nothing
// written) when the block holds another byte.
inline bool DecodeCommonBlock(const unsigned char* AIn, char16_t* AOut)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn));
    // As signed bytes, the table's part 0x80..0xBF are those below -64.
    if (_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))) != 0) return false;
    const __m128i zero = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
        const __m128i units = half == 0 ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpackhi_epi8(bytes, zero);
        const __m128i letters = _mm_cmpgt_epi16(units, _mm_set1_epi16(0xBF));
        const __m128i wide = _mm_add_epi16(units, _mm_and_si128(letters, _mm_set1_epi16(0x350)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + 8 * half), wide);
    }
    return true;
#else
    if (((Load64(AIn) | Load64(AIn + 8)) & 0x8080808080808080u) != 0) return false; // ASCII only
    for (std::size_t k = 0; k < kDecodeBlock; ++k) AOut[k] = AIn[k];
    return true;
#endif
}

// Eight units of ASCII and Cyrillic narrowed at AOut; false (and nothing
// written) when the block holds another unit.
inline bool EncodeCommonBlock(const char16_t* AIn, char* AOut)
{
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn));
    const __m128i zero = _mm_setzero_si128();
    // Unsigned "at most" as a saturating subtraction that gives 0.
    const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)), zero);
    const __m128i fromA = _mm_sub_epi16(units, _mm_set1_epi16(0x410));
    const __m128i letters = _mm_cmpeq_epi16(_mm_subs_epu16(fromA, _mm_set1_epi16(0x3F)), zero);
    if (_mm_movemask_epi8(_mm_or_si128(ascii, letters)) != 0xFFFF) return false;
    const __m128i bytes = _mm_sub_epi16(units, _mm_and_si128(letters, _mm_set1_epi16(0x350)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AOut), _mm_packus_epi16(bytes, bytes));
    return true;
#else
    if (((Load64(AIn) | Load64(AIn + 4)) & 0xFF80FF80FF80FF80u) != 0) return false; // ASCII only
    for (std::size_t k = 0; k < kEncodeBlock; ++k) AOut[k] = static_cast<char>(AIn[k]);
    return true;
#endif
}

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

// Whether eight units hold a CR or an LF.
inline bool BreaksInBlock(const char16_t* AIn)
{
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn));
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\n')), _mm_cmpeq_epi16(units, _mm_set1_epi16('\r')));
    return _mm_movemask_epi8(breaks) != 0;
#else
    return std::any_of(AIn, AIn + kEncodeBlock, [](char16_t c) { return c == u'\n' || c == u'\r'; });
#endif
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

// ---- iconv, for every other code page --------------------------------------

const char* WideCharsetName()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

struct TIconvPair {
    iconv_t ToWide = reinterpret_cast<iconv_t>(-1);
    iconv_t FromWide = reinterpret_cast<iconv_t>(-1);
    std::mutex Lock; // an iconv descriptor serves one conversion at a time
};

bool IsOpen(iconv_t ADescriptor) { return ADescriptor != reinterpret_cast<iconv_t>(-1); }

std::u16string AnsiToWideIconv(TIconvPair& APair, std::string_view AText)
{
    std::u16string result;
    result.resize(AText.size() + 1);
    std::lock_guard guard(APair.Lock);
    iconv(APair.ToWide, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(AText.data());
    std::size_t inLeft = AText.size();
    std::size_t used = 0;
    while (true) {
        char* out = reinterpret_cast<char*>(result.data() + used);
        std::size_t outLeft = (result.size() - used) * sizeof(char16_t);
        const std::size_t status = inLeft ? iconv(APair.ToWide, &in, &inLeft, &out, &outLeft)
                                          : iconv(APair.ToWide, nullptr, nullptr, &out, &outLeft);
        const int error = errno;
        used = result.size() - outLeft / sizeof(char16_t);
        if (status != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (error == E2BIG) {
            result.resize(result.size() * 2 + 8);
            continue;
        }
        if (used == result.size()) result.resize(result.size() * 2 + 8);
        result[used++] = kReplacement;
        if (error == EILSEQ && inLeft) {
            ++in; // skip one byte that is not text of this code page
            --inLeft;
        } else {
            inLeft = 0; // a sequence cut short at the end, or a broken descriptor
        }
    }
    result.resize(used);
    return result;
}

std::string WideToAnsiIconv(TIconvPair& APair, std::u16string_view AText)
{
    std::string result;
    result.resize(AText.size() * 2 + 8);
    std::lock_guard guard(APair.Lock);
    iconv(APair.FromWide, nullptr, nullptr, nullptr, nullptr);
    std::size_t next = 0; // index of the unit iconv has not taken yet
    std::size_t used = 0;
    bool flushed = false;
    while (!flushed) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(AText.data() + next));
        std::size_t inLeft = (AText.size() - next) * sizeof(char16_t);
        char* out = result.data() + used;
        std::size_t outLeft = result.size() - used;
        const bool flushing = inLeft == 0;
        const std::size_t status = flushing ? iconv(APair.FromWide, nullptr, nullptr, &out, &outLeft)
                                            : iconv(APair.FromWide, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        used = result.size() - outLeft;
        next = AText.size() - inLeft / sizeof(char16_t);
        if (status != static_cast<std::size_t>(-1)) {
            flushed = flushing;
            continue;
        }
        if (error == E2BIG) {
            result.resize(result.size() * 2 + 8);
            continue;
        }
        if (used == result.size()) result.resize(result.size() * 2 + 8);
        result[used++] = kMissing;
        if (flushing) break;
        if (error == EILSEQ)
            NextCodePoint(AText, next); // the character this code page lacks
        else
            next = AText.size(); // a surrogate cut short at the end
    }
    result.resize(used);
    return result;
}

// ---- the code page in force -------------------------------------------------

enum class TCodePageKind { Windows1251, Utf8, Iconv };

struct TCodePage {
    TCodePage(TCodePageKind AKind, std::string AName) : Kind(AKind), Name(std::move(AName)) {}
    TCodePageKind Kind;
    std::string Name;
    TIconvPair Iconv;
};

// Text files are read line by line on LF bytes and the ASCII fast paths copy
// bytes as they are, so only code pages that keep ASCII as it is qualify.
bool KeepsAscii(TIconvPair& APair)
{
    std::u16string ascii;
    for (char16_t c = 1; c < 0x80; ++c) ascii.push_back(c);
    const std::string narrow = WideToAnsiIconv(APair, ascii);
    return narrow.size() == ascii.size() && std::equal(narrow.begin(), narrow.end(), ascii.begin());
}

std::string Normalized(std::string_view AName)
{
    std::string result;
    for (const char c : AName)
        if (c != '-' && c != '_') result.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return result;
}

// Code pages are made once and never freed, so references handed out stay valid
// after a switch.
class TCodePages {
public:
    TCodePage& Get(const std::string& AName)
    {
        std::lock_guard guard(FLock);
        for (TCodePage& page : FPages)
            if (page.Name == AName) return page;
        // "" would be the locale's character set and "//TRANSLIT" would spell
        // characters out instead of writing '?': neither names a code page here.
        if (AName.empty() || AName.find('/') != std::string::npos)
            throw EConvertError("Unknown ANSI code page \"" + AName + "\"");
        const std::string key = Normalized(AName);
        TCodePageKind kind = TCodePageKind::Iconv;
        if (key == "WINDOWS1251" || key == "CP1251") kind = TCodePageKind::Windows1251;
        if (key == "UTF8") kind = TCodePageKind::Utf8;
        if (kind == TCodePageKind::Iconv) {
            iconv_t toWide = iconv_open(WideCharsetName(), AName.c_str());
            iconv_t fromWide = iconv_open(AName.c_str(), WideCharsetName());
            if (!IsOpen(toWide) || !IsOpen(fromWide)) {
                if (IsOpen(toWide)) iconv_close(toWide);
                if (IsOpen(fromWide)) iconv_close(fromWide);
                throw EConvertError("Unknown ANSI code page \"" + AName + "\"");
            }
            TCodePage candidate(kind, AName);
            candidate.Iconv.ToWide = toWide;
            candidate.Iconv.FromWide = fromWide;
            if (!KeepsAscii(candidate.Iconv)) {
                iconv_close(toWide);
                iconv_close(fromWide);
                throw EConvertError("Code page \"" + AName + "\" does not keep ASCII text as it is");
            }
            TCodePage& page = FPages.emplace_back(kind, AName);
            page.Iconv.ToWide = toWide;
            page.Iconv.FromWide = fromWide;
            return page;
        }
        return FPages.emplace_back(kind, AName);
    }

private:
    std::mutex FLock;
    std::deque<TCodePage> FPages;
};

TCodePages& CodePages()
{
    static TCodePages* pages = new TCodePages; // never destroyed: used by late destructors too
    return *pages;
}

std::atomic<TCodePage*> gCurrent{nullptr};

TCodePage& InitialCodePage()
{
    const char* name = std::getenv(kAnsiCodePageEnv);
    if (name && *name) {
        try {
            return CodePages().Get(name);
        } catch (const EConvertError&) {
            // an unknown name in the environment leaves the default in force
        }
    }
    return CodePages().Get(kDefaultAnsiCodePage);
}

TCodePage& Current()
{
    if (TCodePage* page = gCurrent.load(std::memory_order_acquire)) return *page;
    static std::once_flag once;
    std::call_once(once, [] { gCurrent.store(&InitialCodePage(), std::memory_order_release); });
    return *gCurrent.load(std::memory_order_acquire);
}

bool IsAscii(std::string_view AText)
{
    for (const char c : AText)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool IsAscii(std::u16string_view AText)
{
    for (const char16_t c : AText)
        if (c >= 0x80) return false;
    return true;
}

} // namespace

void AppendAnsiToWide(std::u16string& AOut, std::string_view AText)
{
    TCodePage& page = Current();
    switch (page.Kind) {
    case TCodePageKind::Windows1251: AppendAnsiToWide1251(AOut, AText); return;
    case TCodePageKind::Utf8: AppendUtf8ToWide(AOut, AText); return;
    case TCodePageKind::Iconv: break;
    }
    if (IsAscii(AText))
        AOut.append(AText.begin(), AText.end());
    else
        AOut += AnsiToWideIconv(page.Iconv, AText);
}

void AppendWideToAnsi(std::string& AOut, std::u16string_view AText)
{
    TCodePage& page = Current();
    switch (page.Kind) {
    case TCodePageKind::Windows1251: AppendWideToAnsi1251(AOut, AText); return;
    case TCodePageKind::Utf8: AppendWideToUtf8(AOut, AText); return;
    case TCodePageKind::Iconv: break;
    }
    if (IsAscii(AText))
        AOut.append(AText.begin(), AText.end());
    else
        AOut += WideToAnsiIconv(page.Iconv, AText);
}

void AppendWideToAnsiOneLine(std::string& AOut, std::u16string_view AText)
{
    const std::size_t start = AOut.size();
    bool breaks = false;
    if (Current().Kind == TCodePageKind::Windows1251) {
        AOut.resize(start + AText.size());
        AOut.resize(start + Encode1251(AText, AOut.data() + start, &breaks));
    } else {
        // Every code page here keeps ASCII as it is, and no multi-byte form
        // has a CR or an LF byte inside, so the bytes tell.
        AppendWideToAnsi(AOut, AText);
        const std::string_view bytes = std::string_view(AOut).substr(start);
        breaks = bytes.find_first_of("\r\n") != std::string_view::npos;
    }
    if (breaks)
        std::replace_if(
            AOut.begin() + static_cast<std::ptrdiff_t>(start), AOut.end(),
            [](char AByte) { return AByte == '\r' || AByte == '\n'; }, ' ');
}

std::u16string AnsiToWide(std::string_view AText)
{
    std::u16string result;
    AppendAnsiToWide(result, AText);
    return result;
}

std::string WideToAnsi(std::u16string_view AText)
{
    std::string result;
    AppendWideToAnsi(result, AText);
    return result;
}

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

void AppendUtf8ToWide(std::u16string& AOut, std::string_view AText)
{
    AOut.reserve(AOut.size() + AText.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(AText[i]); };
    for (std::size_t i = 0; i < AText.size();) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            AOut.push_back(lead);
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
            AOut.push_back(kReplacement); // one for the whole broken piece
        } else if (code >= 0x10000) {
            AOut.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            AOut.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            AOut.push_back(static_cast<char16_t>(code));
        }
    }
}

void AppendWideToUtf8(std::string& AOut, std::u16string_view AText)
{
    AOut.reserve(AOut.size() + AText.size());
    for (std::size_t i = 0; i < AText.size();) {
        if (AText[i] < 0x80) {
            AOut.push_back(static_cast<char>(AText[i++]));
            continue;
        }
        const char32_t code = NextCodePoint(AText, i);
        if (code < 0x800) {
            AOut.push_back(static_cast<char>(0xC0 | (code >> 6)));
        } else if (code < 0x10000) {
            AOut.push_back(static_cast<char>(0xE0 | (code >> 12)));
            AOut.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        } else {
            AOut.push_back(static_cast<char>(0xF0 | (code >> 18)));
            AOut.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            AOut.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        }
        AOut.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

const std::string& AnsiCodePageName()
{
    return Current().Name;
}

void SetAnsiCodePage(const std::string& AName)
{
    Current(); // the environment is read first, so it never overrides this call
    TCodePage& page = CodePages().Get(AName);
    gCurrent.store(&page, std::memory_order_release);
}
