/*
 * Turns a locale's strftime formats into the program's own date and time patterns. A format is
 * expanded, cut into pieces of fields and literals, and translated into a pattern with one
 * separator; a format that fails on the way leaves the home value in place. The locale is read on
 * the first call that finds nothing pinned and then kept for the life of the process. A pinned
 * record goes before it, through an atomic pointer.
 */
#include "platform/RegionalSettings.h"

#include "platform/AnsiText.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// One piece of a strftime format: a field ('d', 'm', 'y', 'h', 'n', 's', 'p'
// for the half-day mark) or a literal character (Field 0).
struct TPiece {
    char16_t Field = 0;
    // Whether the field takes two digits: %d becomes dd, %e becomes d. Translate ignores it for
    // the year.
    bool Padded = true;
    char16_t Literal = 0;
};

// Composite conversions spelled out; the rest are read one by one.
std::u16string Expanded(std::u16string_view AFormat)
{
    std::u16string result;
    for (std::size_t i = 0; i < AFormat.size(); ++i) {
        // A lone % at the end is copied as it stands; Pieces then finds no conversion after it and
        // rejects the format.
        if (AFormat[i] != u'%' || i + 1 == AFormat.size()) {
            result.push_back(AFormat[i]);
            continue;
        }
        switch (AFormat[i + 1]) {
        case u'D': result += u"%m/%d/%y"; break;
        case u'F': result += u"%Y-%m-%d"; break;
        case u'T': result += u"%H:%M:%S"; break;
        case u'R': result += u"%H:%M"; break;
        case u'r': result += u"%I:%M:%S %p"; break;
        // Both characters are copied and passed over together, so the D in %%D stays a literal.
        default: result.push_back(u'%'); result.push_back(AFormat[i + 1]); break;
        }
        ++i;
    }
    return result;
}

// The pieces of a format, or nothing when it holds a conversion this program
// cannot write and read back (names of days and months, two-digit years, ...).
std::optional<std::vector<TPiece>> Pieces(std::string_view AFormat)
{
    const std::u16string format = Expanded(Utf8ToWide(AFormat));
    std::vector<TPiece> pieces;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            pieces.push_back({0, true, format[i]});
            continue;
        }
        // Flags, a width and an E or O modifier are skipped, so %-d and %Od both arrive at d. Of
        // these, only - and _ turn the padding off.
        bool padded = true;
        while (++i < format.size() && std::u16string_view(u"-_0^#").find(format[i]) != std::u16string_view::npos)
            if (format[i] == u'-' || format[i] == u'_') padded = false;
        while (i < format.size() && (format[i] >= u'0' && format[i] <= u'9')) ++i;
        if (i < format.size() && (format[i] == u'E' || format[i] == u'O')) ++i;
        if (i == format.size()) return std::nullopt;
        switch (format[i]) {
        case u'd': pieces.push_back({u'd', padded}); break;
        case u'e': pieces.push_back({u'd', false}); break;
        case u'm': pieces.push_back({u'm', padded}); break;
        case u'Y': pieces.push_back({u'y', true}); break;
        // 12-hour and 24-hour conversions give the same field, because the mark is dropped later
        // and times are written 24-hour.
        case u'H': case u'I': pieces.push_back({u'h', padded}); break;
        case u'k': case u'l': pieces.push_back({u'h', false}); break;
        case u'M': pieces.push_back({u'n', padded}); break;
        case u'S': pieces.push_back({u's', padded}); break;
        case u'p': case u'P': pieces.push_back({u'p'}); break;
        case u'%': pieces.push_back({0, true, u'%'}); break;
        default: return std::nullopt;
        }
    }
    return pieces;
}

bool IsSeparator(const TPiece& APiece)
{
    const char16_t c = APiece.Literal;
    return APiece.Field == 0 && c != u' ' && !(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z') &&
           !(c >= u'A' && c <= u'Z') && c != u'\'' && c != u'"';
}

// field separator field [separator field]...: the pattern with APlaceholder
// for the one separator, and that separator. AInOrder: the fields must come
// in the order of AFields (a time runs hours, minutes, seconds).
bool Translate(const std::vector<TPiece>& APieces, std::u16string_view AFields, std::size_t AMinFields,
               bool AInOrder, char16_t APlaceholder, std::u16string& APattern, char16_t& ASeparator)
{
    // Fields stand at even places and separators at odd ones, so the list must have an odd length:
    // %d.%m.%Y gives five pieces and (5 + 1) / 2 = 3 fields. A format such as "%d. %m. %Y" has
    // seven pieces, counts as four fields and is refused.
    const std::size_t count = (APieces.size() + 1) / 2;
    if (APieces.size() % 2 == 0 || count < AMinFields || count > AFields.size()) return false;
    std::u16string pattern;
    std::u16string seen;
    for (std::size_t k = 0; k < APieces.size(); ++k) {
        const TPiece& piece = APieces[k];
        if (k % 2 == 1) {
            if (!IsSeparator(piece) || piece.Literal != APieces[1].Literal) return false;
            pattern.push_back(APlaceholder);
            continue;
        }
        // Refuses a literal where a field belongs, a field outside AFields and a repeated one:
        // %d.%d.%Y fails at k = 2.
        if (AFields.find(piece.Field) == std::u16string_view::npos || piece.Field == 0 ||
            seen.find(piece.Field) != std::u16string::npos)
            return false;
        seen.push_back(piece.Field);
        pattern.push_back(piece.Field);
        // A padded field gets its letter twice. The year gets this second letter in any case and
        // two more below, which makes yyyy.
        if (piece.Padded || piece.Field == u'y') pattern.push_back(piece.Field);
        if (piece.Field == u'y') pattern += u"yy";
    }
    // The fields seen must be a beginning of hns: hours and seconds alone give "hs", which is not
    // "hn", and fail.
    if (AInOrder && seen != std::u16string_view(u"hns").substr(0, seen.size())) return false;
    // The outputs are set only after every check has passed, so a refusal leaves the caller's
    // values as they were.
    APattern = pattern;
    ASeparator = count > 1 ? APieces[1].Literal : APlaceholder;
    return true;
}

// The half-day mark and the blanks beside it go: times are written 24-hour.
std::vector<TPiece> WithoutHalfDay(std::vector<TPiece> APieces)
{
    for (std::size_t i = 0; i < APieces.size();) {
        if (APieces[i].Field != u'p') {
            ++i;
            continue;
        }
        std::size_t first = i, last = i + 1;
        while (first > 0 && APieces[first - 1].Field == 0 && APieces[first - 1].Literal == u' ') --first;
        while (last < APieces.size() && APieces[last].Field == 0 && APieces[last].Literal == u' ') ++last;
        // For %I:%M:%S %p the seven pieces lose the blank and the mark, and the five left have the
        // alternating shape Translate needs. The scan resumes at first, because the erase moved
        // the later pieces down to there.
        APieces.erase(APieces.begin() + first, APieces.begin() + last);
        i = first;
    }
    return APieces;
}

// Locale texts in the locale's own character set, as UTF-8.
std::string ToUtf8(const char* AText, const char* ACodeSet)
{
    std::string text = AText ? AText : "";
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII bytes are taken to mean the same in the locale's character set, so plain formats never
    // need iconv.
    if (ascii || !ACodeSet || std::strcmp(ACodeSet, "UTF-8") == 0) return text;
    iconv_t descriptor = iconv_open("UTF-8", ACodeSet);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return {};
    // Room for four UTF-8 bytes for each input byte. Should that not be enough, iconv fails and
    // the answer is empty.
    std::string result(text.size() * 4 + 4, '\0');
    char* in = text.data();
    char* out = result.data();
    std::size_t inLeft = text.size(), outLeft = result.size();
    const bool ok = iconv(descriptor, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(descriptor);
    if (!ok) return {}; // unreadable: the home formats stand in
    // outLeft is the room iconv did not use, so the difference is the length it wrote.
    result.resize(result.size() - outLeft);
    return result;
}

// The static is filled once, safely even when several threads make the first call; a later change
// of the environment is not noticed.
const TFormatSettings& LocaleSettings()
{
    static const TFormatSettings settings = ReadLocaleFormatSettings("");
    return settings;
}

// Null while nothing is pinned. The release store in PinFormatSettings pairs with the acquire load
// in FormatSettings, so a thread that sees the pointer also sees the finished record.
std::atomic<const TFormatSettings*> gPinned{nullptr};

bool HasHalfDay(const std::vector<TPiece>& APieces)
{
    return std::any_of(APieces.begin(), APieces.end(), [](const TPiece& APiece) { return APiece.Field == u'p'; });
}

// The marks go with the settings when the locale's 12-hour form is the time
// in force with a mark added, so a text in either form reads the same way.
void KeepHalfDayMarks(TFormatSettings& AResult, const std::optional<std::vector<TPiece>>& ATime,
                      const TTwelveHourClock& AClock)
{
    // A time format with a mark is itself the 12-hour form; otherwise the clock's format is tried.
    // An empty clock format gives no pieces, hence no mark, and the settings stay without marks.
    const std::optional<std::vector<TPiece>> twelve = ATime && HasHalfDay(*ATime) ? ATime : Pieces(AClock.Format);
    if (!twelve || !HasHalfDay(*twelve)) return;
    std::u16string pattern;
    char16_t separator = 0;
    if (!Translate(WithoutHalfDay(*twelve), u"hns", 2, true, u':', pattern, separator) ||
        separator != AResult.TimeSeparator)
        return;
    std::u16string am = Utf8ToWide(AClock.AM), pm = Utf8ToWide(AClock.PM);
    // Marks that are missing or alike cannot tell morning from afternoon, so neither is kept.
    if (am.empty() || pm.empty() || am == pm) return;
    AResult.TimeAMString = std::move(am);
    AResult.TimePMString = std::move(pm);
}

} // namespace

TFormatSettings FormatSettingsFromStrftime(std::string_view ADateFormat, std::string_view ATimeFormat,
                                           std::string_view ARadix, const TTwelveHourClock& AClock)
{
    // Each part below overwrites only its own fields of the home record: with %m/%d/%y the date
    // stays dd.mm.yyyy, while %H.%M.%S still sets the time.
    TFormatSettings result = HomeFormatSettings();
    if (const auto date = Pieces(ADateFormat)) {
        std::u16string pattern;
        char16_t separator = 0;
        // %d.%m.%Y gives the pattern dd/mm/yyyy and the separator '.': the pattern carries the
        // placeholder, and the real character is kept beside it. A date may have its fields in any
        // order, but needs all three.
        if (Translate(*date, u"dmy", 3, false, u'/', pattern, separator)) {
            result.ShortDateFormat = pattern;
            result.DateSeparator = separator;
        }
    }
    const auto time = Pieces(ATimeFormat);
    if (time) {
        std::u16string pattern;
        char16_t separator = 0;
        if (Translate(WithoutHalfDay(*time), u"hns", 2, true, u':', pattern, separator)) {
            result.LongTimeFormat = pattern;
            result.TimeSeparator = separator;
        }
    }
    // Must come after the time is settled, because the 12-hour form is compared with the
    // TimeSeparator now in the result.
    KeepHalfDayMarks(result, time, AClock);
    const std::u16string radix = Utf8ToWide(ARadix);
    // Only a single UTF-16 unit other than the replacement character is taken; otherwise the home
    // comma stays.
    if (radix.size() == 1 && radix[0] != u'\xFFFD') result.DecimalSeparator = radix[0];
    return result;
}

TFormatSettings HomeFormatSettings()
{
    return TFormatSettings{};
}

TFormatSettings ReadLocaleFormatSettings(const char* ALocaleName)
{
    // Loads just the categories queried below: character set, time and numbers. The object is
    // separate from the process locale and has to be freed here.
    locale_t locale = newlocale(LC_CTYPE_MASK | LC_TIME_MASK | LC_NUMERIC_MASK, ALocaleName ? ALocaleName : "",
                                static_cast<locale_t>(nullptr));
    if (!locale) return HomeFormatSettings();
    const char* codeSet = nl_langinfo_l(CODESET, locale);
    const auto text = [&](nl_item AItem) { return ToUtf8(nl_langinfo_l(AItem, locale), codeSet); };
    // The clock record holds only views, so these strings must live until the call below has
    // returned.
    const std::string clockFormat = text(T_FMT_AMPM), am = text(AM_STR), pm = text(PM_STR);
    const TFormatSettings result =
        FormatSettingsFromStrftime(text(D_FMT), text(T_FMT), text(RADIXCHAR), {clockFormat, am, pm});
    // The langinfo texts, codeSet among them, belong to the locale, so it is freed only after the
    // last of them has been converted.
    freelocale(locale);
    return result;
}

const TFormatSettings& FormatSettings()
{
    if (const TFormatSettings* pinned = gPinned.load(std::memory_order_acquire)) return *pinned;
    return LocaleSettings();
}

// Compares addresses, not contents: an equal copy answers false, and so does a record that was in
// force before another was pinned.
bool IsSettingsInForce(const TFormatSettings& ASettings)
{
    return &ASettings == &FormatSettings();
}

void PinFormatSettings(const TFormatSettings& ASettings)
{
    // Pinned records stay alive for good: a reference handed out earlier must
    // not dangle when a test pins the next one.
    static std::mutex lock;
    // Never deleted, and a deque does not move its elements when one is added at the end, so each
    // pinned record keeps its address. The mutex guards the deque; readers need only the atomic
    // pointer.
    static auto* kept = new std::deque<TFormatSettings>;
    std::lock_guard guard(lock);
    gPinned.store(&kept->emplace_back(ASettings), std::memory_order_release);
}

void UnpinFormatSettings()
{
    // Only the pointer is cleared; the pinned records stay, and FormatSettings answers the
    // locale's again.
    gPinned.store(nullptr, std::memory_order_release);
}
