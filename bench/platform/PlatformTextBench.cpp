// The program's hot date-time and code-page paths beside a peer doing the same
// job, in one run, with each time over its peer's printed at the end:
// - a date-time written (DateTimeToStr against QDateTime::toString, the task
//   file's ANSI form against strftime of an already broken-down time, the log
//   window's pattern against QTime::toString);
// - a date-time read (the settings' form against QDateTime::fromString, the
//   task file's lenient ANSI reading of its own form and of ISO 8601 against
//   strptime);
// - the clock (NowParts against clock_gettime and localtime_r);
// - wide to ANSI and back, short and long texts, in Windows-1251 (against
//   iconv) and UTF-8 (against QStringEncoder and QStringDecoder).
// The home formats are pinned, so the machine's locale does not matter.
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "RatioReporter.h"

#include <QDateTime>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>
#include <ctime>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Values in one pass of the date-time benchmarks. Their printed time is therefore for 1024 calls,
// while the items per second count single values.
constexpr std::size_t kValues = 1024;

// Whole seconds from 2020 on at uneven steps, as task files hold them.
const std::vector<TDateTime>& Values()
{
    static const std::vector<TDateTime> values = [] {
        std::vector<TDateTime> result;
        const TDateTime start = EncodeDate(2020, 1, 1);
        for (std::size_t i = 0; i < kValues; ++i) {
            // The first value lies 3600 seconds into 1 January 2020, at 01:00:00. Each step adds
            // 118373 seconds, or 1 day 08:52:53, so the second is 2 January 09:52:53. Date and
            // time of day both change from value to value, and the last falls in November 2023.
            const std::int64_t seconds = static_cast<std::int64_t>(i) * 118373 + 3600;
            // A TDateTime counts in days, so seconds become a fraction of 86400: one hour adds
            // about 0.0417.
            result.push_back(start + static_cast<double>(seconds) / 86400);
        }
        return result;
    }();
    return values;
}

// Called before the timed loop by the benchmarks whose calls or texts depend on the format
// settings. main does not pin them, so a new benchmark of that kind has to call this itself.
void Settle()
{
    PinFormatSettings(HomeFormatSettings());
}

// The same moment for the Qt peers. With Qt::UTC the fields are taken as they stand, with no time
// zone rules and no hour skipped by summer time.
QDateTime ToQDateTime(TDateTime AValue)
{
    const TDateTimeParts parts = DecodeDateTime(AValue);
    return QDateTime(QDate(parts.Year, parts.Month, parts.Day),
                     QTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond), Qt::UTC);
}

// The C library counts years from 1900 and months from 0, so January 2020 becomes 120 and 0. The
// weekday, the day of the year and the summer time flag stay zero; the formats used here print
// none of them.
std::tm ToTm(TDateTime AValue)
{
    const TDateTimeParts parts = DecodeDateTime(AValue);
    std::tm result{};
    result.tm_year = parts.Year - 1900;
    result.tm_mon = parts.Month - 1;
    result.tm_mday = parts.Day;
    result.tm_hour = parts.Hour;
    result.tm_min = parts.Minute;
    result.tm_sec = parts.Second;
    return result;
}

// Prepares a benchmark's inputs ahead of its timed loop, so the conversion is not measured. The
// order of Values() is kept: index i means the same moment on both sides of a ratio. T cannot be
// deduced and has to be named by the caller.
template <class T, class F>
std::vector<T> Mapped(F AMap)
{
    std::vector<T> result;
    for (const TDateTime value : Values()) result.push_back(AMap(value));
    return result;
}

// One iteration is a whole pass over the indices, which keeps the loop's own cost small beside the
// calls. ABody has to hand its result to DoNotOptimize, or the compiler may drop the work.
template <class F>
void ForEachValue(benchmark::State& AState, F ABody)
{
    for (auto _ : AState)
        for (std::size_t i = 0; i < kValues; ++i) ABody(i);
    // Ten iterations report 10240 items.
    AState.SetItemsProcessed(static_cast<std::int64_t>(AState.iterations() * kValues));
}

// ---- writing --------------------------------------------------------------------

void BM_DateTimeToStr(benchmark::State& AState)
{
    Settle();
    ForEachValue(AState, [](std::size_t i) { benchmark::DoNotOptimize(DateTimeToStr(Values()[i])); });
}

void BM_QDateTimeToString(benchmark::State& AState)
{
    const auto values = Mapped<QDateTime>(ToQDateTime);
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    ForEachValue(AState, [&](std::size_t i) { benchmark::DoNotOptimize(values[i].toString(format)); });
}

// One buffer for all values, as the task file is made.
void BM_AppendDateTimeToAnsi(benchmark::State& AState)
{
    Settle();
    std::string out;
    for (auto _ : AState) {
        // Clearing keeps the capacity in the usual library implementations, so after the first
        // pass the loop measures writing, not allocation.
        out.clear();
        for (const TDateTime value : Values()) AppendDateTimeToAnsi(out, value);
        benchmark::DoNotOptimize(out.data());
    }
    AState.SetItemsProcessed(static_cast<std::int64_t>(AState.iterations() * kValues));
}

// The C library's part only: the times come already broken down.
void BM_Strftime(benchmark::State& AState)
{
    const auto times = Mapped<std::tm>(ToTm);
    std::string out;
    for (auto _ : AState) {
        out.clear();
        for (const std::tm& time : times) {
            char buffer[32];
            // strftime returns the length without the closing zero, 19 for a text such as
            // "01.01.2020 01:00:00", and just that many characters are appended.
            out.append(buffer, std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &time));
        }
        benchmark::DoNotOptimize(out.data());
    }
    AState.SetItemsProcessed(static_cast<std::int64_t>(AState.iterations() * kValues));
}

// The log window's time of a line.
void BM_FormatDateTime(benchmark::State& AState)
{
    Settle();
    // In this pattern nn means the minutes, which the Qt peer's pattern writes as mm.
    ForEachValue(AState, [](std::size_t i) { benchmark::DoNotOptimize(FormatDateTime(u"hh:nn:ss.zzz", Values()[i])); });
}

void BM_QTimeToString(benchmark::State& AState)
{
    // The date is dropped before the timing, as the pattern shows only the time of day.
    const auto times = Mapped<QTime>([](TDateTime AValue) { return ToQDateTime(AValue).time(); });
    const QString format = QStringLiteral("hh:mm:ss.zzz");
    ForEachValue(AState, [&](std::size_t i) { benchmark::DoNotOptimize(times[i].toString(format)); });
}

// ---- reading --------------------------------------------------------------------

void BM_TryStrToDateTime(benchmark::State& AState)
{
    Settle();
    // Has to follow Settle(): the texts are written under the same settings by which they are then
    // read.
    const auto texts = Mapped<std::u16string>([](TDateTime AValue) { return DateTimeToStr(AValue); });
    ForEachValue(AState, [&](std::size_t i) {
        TDateTime value = 0;
        benchmark::DoNotOptimize(TryStrToDateTime(texts[i], value));
        benchmark::DoNotOptimize(value);
    });
}

void BM_QDateTimeFromString(benchmark::State& AState)
{
    // Needed although Qt does the reading: DateTimeToStr makes the texts by the settings, while
    // the Qt format below is fixed.
    Settle();
    const auto texts = Mapped<QString>([](TDateTime AValue) { return QString::fromStdU16String(DateTimeToStr(AValue)); });
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    ForEachValue(AState, [&](std::size_t i) { benchmark::DoNotOptimize(QDateTime::fromString(texts[i], format)); });
}

// 0: texts in the settings' own form; 1: ISO 8601, read after the other forms failed.
constexpr std::array<const char*, 2> kReadFormats = {"%d.%m.%Y %H:%M:%S", "%Y-%m-%d %H:%M:%S"};

// Both readers, the program's and strptime, get their texts from here, so they parse the same
// bytes. AForm indexes kReadFormats without a check, so it may be only 0 or 1: the first value
// gives "01.01.2020 01:00:00" or "2020-01-01 01:00:00".
std::vector<std::string> AnsiTexts(std::int64_t AForm)
{
    return Mapped<std::string>([&](TDateTime AValue) {
        std::tm time = ToTm(AValue);
        char buffer[32];
        return std::string(buffer, std::strftime(buffer, sizeof buffer, kReadFormats[AForm], &time));
    });
}

void BM_TryStrToDateTimeLenientAnsi(benchmark::State& AState)
{
    Settle();
    const auto texts = AnsiTexts(AState.range(0));
    ForEachValue(AState, [&](std::size_t i) {
        TDateTime value = 0;
        benchmark::DoNotOptimize(TryStrToDateTimeLenient(std::string_view(texts[i]), value));
        benchmark::DoNotOptimize(value);
    });
}

void BM_Strptime(benchmark::State& AState)
{
    const auto texts = AnsiTexts(AState.range(0));
    const char* format = kReadFormats[AState.range(0)];
    ForEachValue(AState, [&](std::size_t i) {
        // Cleared for each text, because strptime need not set the fields its format does not
        // name.
        std::tm time{};
        benchmark::DoNotOptimize(strptime(texts[i].c_str(), format, &time));
        benchmark::DoNotOptimize(time);
    });
}

// ---- the clock ------------------------------------------------------------------

void BM_NowParts(benchmark::State& AState)
{
    // One iteration is one reading of the clock here, as in the peer, without the pass over 1024
    // values.
    for (auto _ : AState) benchmark::DoNotOptimize(NowParts());
}

void BM_ClockGettimeLocaltime(benchmark::State& AState)
{
    for (auto _ : AState) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        benchmark::DoNotOptimize(localtime_r(&now.tv_sec, &local));
        benchmark::DoNotOptimize(local);
    }
}

// ---- the code page ---------------------------------------------------------------

// Arguments: the code page (0 Windows-1251, 1 UTF-8) and the text's length in units.
constexpr std::array<const char*, 2> kCodePages = {"WINDOWS-1251", "UTF-8"};
// The short text shows the cost of a call, the long one the speed per unit.
constexpr std::int64_t kShort = 24, kLong = 65536;

// Repeats the sentence of 50 units and cuts it to length: 24 units end inside the third word,
// 65536 take 1311 copies. Every character is a single UTF-16 unit, so no cut can split a pair, and
// each exists in Windows-1251, the number sign included.
std::u16string WideText(std::int64_t ALength)
{
    constexpr std::u16string_view kSentence = u"Задача №12: купить молоко (2 л) и позвонить маме. ";
    std::u16string result;
    while (static_cast<std::int64_t>(result.size()) < ALength) result += kSentence;
    result.resize(static_cast<std::size_t>(ALength));
    return result;
}

// The setup shared by the program's conversions and their peers. Building one also switches the
// program's code page, so it has to stand before the timed loop, and two cases with different
// pages should not be in use at once.
struct TCodePageCase {
    explicit TCodePageCase(const benchmark::State& AState)
        : Page(kCodePages[AState.range(0)]), Wide(WideText(AState.range(1)))
    {
        // The page comes first: WideToAnsi takes no page argument, so Narrow would otherwise be in
        // the page set before.
        SetAnsiCodePage(Page);
        Narrow = WideToAnsi(Wide);
    }
    const char* Page;
    std::u16string Wide;
    std::string Narrow;
};

void SetBytes(benchmark::State& AState, const TCodePageCase& ACase)
{
    // Counts the UTF-16 size in both directions and for both pages, so the rates can be compared.
    // The short text is 48 bytes here, though it takes 24 bytes in Windows-1251 and 43 in UTF-8.
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * ACase.Wide.size() * sizeof(char16_t)));
}

void BM_WideToAnsi(benchmark::State& AState)
{
    const TCodePageCase text(AState);
    std::string out;
    for (auto _ : AState) {
        out.clear();
        AppendWideToAnsi(out, text.Wide);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(AState, text);
}

void BM_AnsiToWide(benchmark::State& AState)
{
    const TCodePageCase text(AState);
    std::u16string out;
    for (auto _ : AState) {
        out.clear();
        AppendAnsiToWide(out, text.Narrow);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(AState, text);
}

const char* WideCharset()
{
    // The byte order is named because plain "UTF-16" lets iconv add or expect a byte order mark,
    // which the program's strings do not have.
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// Owns one conversion descriptor. Copying is barred, as two owners would close it twice.
class TIconv {
public:
    TIconv(const char* ATo, const char* AFrom) : FDescriptor(iconv_open(ATo, AFrom))
    {
        // iconv_open reports failure as -1, not null. Throwing here also means the destructor does
        // not run, so the invalid descriptor is never closed.
        if (FDescriptor == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    }
    ~TIconv() { iconv_close(FDescriptor); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // The bytes of AIn converted into AOut, which has room for them.
    std::size_t Convert(const void* AIn, std::size_t AInBytes, void* AOut, std::size_t AOutBytes)
    {
        // Puts the descriptor back into its initial state, since one converter serves all
        // iterations.
        iconv(FDescriptor, nullptr, nullptr, nullptr, nullptr);
        // iconv's signature wants a non-const pointer, though it only reads the input.
        char* in = static_cast<char*>(const_cast<void*>(AIn));
        char* out = static_cast<char*>(AOut);
        std::size_t outLeft = AOutBytes;
        // Moves both pointers on and lowers both counts, so the bytes written are the room given
        // less the room left.
        iconv(FDescriptor, &in, &AInBytes, &out, &outLeft);
        return AOutBytes - outLeft;
    }

private:
    iconv_t FDescriptor;
};

// Peers: iconv for Windows-1251, Qt's own converter for UTF-8.
void BM_WideToAnsiPeer(benchmark::State& AState)
{
    const TCodePageCase text(AState);
    const QStringView wide(text.Wide.data(), static_cast<qsizetype>(text.Wide.size()));
    std::string out;
    if (AState.range(0) == 1) {
        QStringEncoder encoder(QStringConverter::Utf8);
        for (auto _ : AState) {
            // requiredSpace is an upper bound. The string grows to it first, then shrinks to the
            // end that appendToBuffer returns.
            out.resize(static_cast<std::size_t>(encoder.requiredSpace(wide.size())));
            out.resize(static_cast<std::size_t>(encoder.appendToBuffer(out.data(), wide) - out.data()));
            benchmark::DoNotOptimize(out.data());
        }
    } else {
        TIconv converter(text.Page, WideCharset());
        for (auto _ : AState) {
            // Windows-1251 needs one byte per unit for this text, so the unit count is room
            // enough.
            out.resize(text.Wide.size());
            out.resize(converter.Convert(text.Wide.data(), text.Wide.size() * 2, out.data(), out.size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    SetBytes(AState, text);
}

void BM_AnsiToWidePeer(benchmark::State& AState)
{
    const TCodePageCase text(AState);
    std::u16string out;
    if (AState.range(0) == 1) {
        QStringDecoder decoder(QStringConverter::Utf8);
        const QByteArrayView narrow(text.Narrow.data(), static_cast<qsizetype>(text.Narrow.size()));
        for (auto _ : AState) {
            out.resize(static_cast<std::size_t>(decoder.requiredSpace(narrow.size())));
            // QChar has the size and layout of char16_t, so the decoder writes straight into the
            // string.
            QChar* begin = reinterpret_cast<QChar*>(out.data());
            out.resize(static_cast<std::size_t>(decoder.appendToBuffer(begin, narrow) - begin));
            benchmark::DoNotOptimize(out.data());
        }
    } else {
        TIconv converter(WideCharset(), text.Page);
        for (auto _ : AState) {
            out.resize(text.Narrow.size());
            // iconv counts bytes and the string counts units: 24 narrow bytes become 48 bytes,
            // halved to 24 units.
            out.resize(converter.Convert(text.Narrow.data(), text.Narrow.size(), out.data(), out.size() * 2) / 2);
            benchmark::DoNotOptimize(out.data());
        }
    }
    SetBytes(AState, text);
}

// Registers four cases, whose names end in /0/24, /0/65536, /1/24 and /1/65536.
void CodePageCases(benchmark::internal::Benchmark* ABenchmark)
{
    for (std::int64_t page = 0; page < 2; ++page)
        for (const std::int64_t length : {kShort, kLong}) ABenchmark->Args({page, length});
}

BENCHMARK(BM_DateTimeToStr);
BENCHMARK(BM_QDateTimeToString);
BENCHMARK(BM_AppendDateTimeToAnsi);
BENCHMARK(BM_Strftime);
BENCHMARK(BM_FormatDateTime);
BENCHMARK(BM_QTimeToString);
BENCHMARK(BM_TryStrToDateTime);
BENCHMARK(BM_QDateTimeFromString);
BENCHMARK(BM_TryStrToDateTimeLenientAnsi)->Arg(0)->Arg(1);
BENCHMARK(BM_Strptime)->Arg(0)->Arg(1);
BENCHMARK(BM_NowParts);
BENCHMARK(BM_ClockGettimeLocaltime);
BENCHMARK(BM_WideToAnsi)->Apply(CodePageCases);
BENCHMARK(BM_WideToAnsiPeer)->Apply(CodePageCases);
BENCHMARK(BM_AnsiToWide)->Apply(CodePageCases);
BENCHMARK(BM_AnsiToWidePeer)->Apply(CodePageCases);

// Pairs the benchmarks by their registered names, arguments included. A renamed benchmark or a
// changed argument has to be changed here too.
std::vector<TBenchRatio> Ratios()
{
    std::vector<TBenchRatio> ratios = {
        {"DateTimeToStr / QDateTime::toString", "BM_DateTimeToStr", "BM_QDateTimeToString"},
        {"AppendDateTimeToAnsi / strftime", "BM_AppendDateTimeToAnsi", "BM_Strftime"},
        {"FormatDateTime / QTime::toString", "BM_FormatDateTime", "BM_QTimeToString"},
        {"TryStrToDateTime / QDateTime::fromString", "BM_TryStrToDateTime", "BM_QDateTimeFromString"},
        {"lenient ANSI reading, own form / strptime", "BM_TryStrToDateTimeLenientAnsi/0", "BM_Strptime/0"},
        {"lenient ANSI reading, ISO 8601 / strptime", "BM_TryStrToDateTimeLenientAnsi/1", "BM_Strptime/1"},
        {"NowParts / clock_gettime + localtime_r", "BM_NowParts", "BM_ClockGettimeLocaltime"},
    };
    for (std::int64_t page = 0; page < 2; ++page) {
        for (const std::int64_t length : {kShort, kLong}) {
            // Has to match the names from CodePageCases, for example "/0/24".
            const std::string args = "/" + std::to_string(page) + "/" + std::to_string(length);
            const std::string what = std::string(kCodePages[page]) + ", " + std::to_string(length) + " units";
            // Follows the branch the peers take on the page: iconv for 0, Qt's converter for 1.
            const char* peer = page == 0 ? "iconv" : "Qt";
            ratios.push_back({"WideToAnsi / " + std::string(peer) + ", " + what, "BM_WideToAnsi" + args,
                              "BM_WideToAnsiPeer" + args});
            ratios.push_back({"AnsiToWide / " + std::string(peer) + ", " + what, "BM_AnsiToWide" + args,
                              "BM_AnsiToWidePeer" + args});
        }
    }
    return ratios;
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, Ratios());
}
