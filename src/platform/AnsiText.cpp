#include "platform/AnsiText.h"

#include "platform/AnsiText1251.h"
#include "platform/AnsiTextIconv.h"
#include "platform/Errors.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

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
        breaks = AppendWideToAnsi1251FindingBreaks(AOut, AText);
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
