/*
 * Converts text between a code page's bytes and UTF-16 through a pair of iconv descriptors. Each
 * direction holds the pair's lock throughout and first resets the descriptor, because shift state
 * left by an earlier text would otherwise leak into this one. The loops then call iconv
 * repeatedly, enlarging the output when it is full and writing a substitute where input cannot be
 * converted. At the end the buffer is cut to the part written.
 */
#include "platform/AnsiTextIconv.h"

#include "platform/AnsiTextUnicode.h"

#include <bit>
#include <cerrno>

const char* WideCharsetName()
{
    // The byte order is named because plain UTF-16 can bring a byte order mark into the text.
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

bool IsOpen(iconv_t ADescriptor)
{
    return ADescriptor != reinterpret_cast<iconv_t>(-1);
}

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
        // Saved at once, since the resize below may allocate and change errno.
        const int error = errno;
        used = result.size() - outLeft / sizeof(char16_t);
        if (status != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        // iconv has already moved in and inLeft past what it converted, so the next pass resumes
        // there with a larger buffer.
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
        // With no input left, this call writes any closing shift sequence; the loop ends only once
        // that fits.
        const bool flushing = inLeft == 0;
        const std::size_t status = flushing ? iconv(APair.FromWide, nullptr, nullptr, &out, &outLeft)
                                            : iconv(APair.FromWide, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        used = result.size() - outLeft;
        // With 5 units and 4 bytes left, next becomes 3, the unit iconv stopped at.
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
        // A surrogate pair is skipped whole, so its two units yield one '?'.
        if (error == EILSEQ)
            NextCodePoint(AText, next); // the character this code page lacks
        else
            next = AText.size(); // a surrogate cut short at the end
    }
    result.resize(used);
    return result;
}
