// One generated document (nested elements, attributes, Cyrillic text, "&lt;")
// parsed into a tree and written back by the XML library, pugixml and
// tinyxml2, each from its natural input in memory: UTF-16 text for ours, UTF-8
// bytes for the peers. Speeds count the document's UTF-8 bytes for all three.
// After the console report come the ratios and the 1 MB against 16 MB scaling.
// Freed memory stays in the process for all three alike (no trimming, no
// mapping of large blocks), so the runs measure the libraries rather than the
// kernel handing the same pages back and forth between iterations.
#include "platform/AnsiText.h"
#include "xml/unXml.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>

#ifdef ZM_BENCH_PUGIXML
#include <pugixml.hpp>
#endif
#ifdef ZM_BENCH_TINYXML2
#include <tinyxml2.h>
#endif

namespace {

// Binary megabyte, 1,048,576 bytes, while the preamble in main() divides by 1e6: the document of
// 20 therefore prints as about 21.0 MB.
constexpr std::size_t kMegabyte = 1u << 20;

// The same text in both encodings, so the libraries parse equal content. Utf8 also gives the byte
// count for our runs, though they read Wide.
struct TDocument {
    std::u16string Wide;
    std::string Utf8;
};

std::u16string Number(std::size_t AValue) { return XmlFromInt(static_cast<std::int64_t>(AValue)); }

// Groups of tasks, three levels below the root, until the UTF-8 text reaches
// ASize bytes.
TDocument MakeDocument(std::size_t ASize)
{
    TDocument document;
    std::u16string& xml = document.Wide;
    xml = u"<Документ версия=\"1\" источник=\"ZM_Tasks\">\r\n";
    // Counts the groups only, not the root's own tags, so a finished document is always a little
    // longer than ASize. The size is checked between groups, which keeps each group whole; an
    // ASize of 0 gives a root with no groups.
    std::size_t utf8 = 0;
    for (std::size_t group = 0; utf8 < ASize; ++group) {
        const std::size_t before = xml.size();
        xml += u"  <Группа номер=\"" + Number(group) + u"\" вид=\"обычная\">\r\n";
        for (std::size_t task = 0; task < 50; ++task) {
            // Ids run on across groups without repeating: group 2, task 7 gives 2 * 50 + 7 = 107.
            const std::u16string id = Number(group * 50 + task);
            xml += u"    <Задача Id=\"" + id + u"\" Type=\"5\" Имя=\"Звонок " + id + u"\">";
            xml += u"<Название>Позвонить клиенту №" + id + u"</Название>";
            // The entities make each parser decode text and each writer escape it again, rather
            // than copy plain runs of characters.
            xml += u"<Описание>Обсудить условия: цена &lt; 1000 руб., срок &lt; 5 дней; "
                   u"ответ передать в отдел продаж до конца недели</Описание>";
            xml += u"<Сроки><Начало>45000.5</Начало><Конец>45001.25</Конец></Сроки>";
            xml += u"<Connects /></Задача>\r\n";
        }
        xml += u"  </Группа>\r\n";
        // Converts just the group added since `before`. Converting the whole text after each group
        // would make the cost of building grow with the square of the size.
        utf8 += WideToUtf8(std::u16string_view(xml).substr(before)).size();
    }
    xml += u"</Документ>";
    document.Utf8 = WideToUtf8(xml);
    return document;
}

// Builds each size once and keeps it for the life of the process, since the library may call a
// benchmark function several times while it settles the iteration count. References to map
// elements survive later insertions, so a caller's document stays valid when another size is
// added. Callers fetch it before their timed loop.
const TDocument& Document(std::size_t AMegabytes)
{
    static std::map<std::size_t, TDocument> documents;
    auto found = documents.find(AMegabytes);
    if (found == documents.end()) found = documents.emplace(AMegabytes, MakeDocument(AMegabytes * kMegabyte)).first;
    return found->second;
}

constexpr std::size_t kMainSize = 20;

void Count(benchmark::State& AState, const TDocument& ADocument)
{
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * ADocument.Utf8.size()));
}

// ---- ours ----------------------------------------------------------------------

void BM_ParseOurs(benchmark::State& AState)
{
    const TDocument& document = Document(static_cast<std::size_t>(AState.range(0)));
    for (auto _ : AState) {
        // Declared inside the loop, so creating the tree and letting go of it are timed along with
        // the parse, as they are for the peers' documents.
        TXmlRoot root = TVelkXmlNode1::Create();
        // The child count catches a parse that reports success but leaves the root empty.
        if (root->SetXml(document.Wide) != S_OK || root->ChildCount() == 0) AState.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root.get());
    }
    Count(AState, document);
}

void BM_WriteOurs(benchmark::State& AState)
{
    const TDocument& document = Document(kMainSize);
    TXmlRoot root = TVelkXmlNode1::Create();
    // Parsed once, ahead of the loop, so that only writing is timed.
    XmlCheck(root->SetXml(document.Wide));
    for (auto _ : AState) {
        // A new string each time, so growing the output buffer is part of the cost; the peers'
        // writers also start empty.
        std::u16string xml;
        XmlCheck(root->GetXml(xml));
        benchmark::DoNotOptimize(xml.data());
    }
    Count(AState, document);
}

// kMainSize serves the comparison with the peers; 1, 4 and 16 serve the scaling ratios. The
// argument and UseRealTime() become part of the run's name, such as "BM_ParseOurs/16/real_time",
// which main() must spell the same way or the ratio prints "not measured".
BENCHMARK(BM_ParseOurs)->Arg(kMainSize)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- pugixml ------------------------------------------------------------------------

#ifdef ZM_BENCH_PUGIXML
struct TStringWriter : pugi::xml_writer {
    std::string Text;
    // pugixml hands over its output in chunks, so each call must append.
    void write(const void* AData, size_t ASize) override { Text.append(static_cast<const char*>(AData), ASize); }
};

void BM_ParsePugixml(benchmark::State& AState)
{
    const TDocument& document = Document(static_cast<std::size_t>(AState.range(0)));
    for (auto _ : AState) {
        pugi::xml_document doc;
        // load_buffer parses a private copy, which leaves the shared document intact for the next
        // iteration; the in-place variant would overwrite it.
        if (!doc.load_buffer(document.Utf8.data(), document.Utf8.size(), pugi::parse_default, pugi::encoding_utf8))
            AState.SkipWithError("pugixml parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    Count(AState, document);
}

void BM_WritePugixml(benchmark::State& AState)
{
    const TDocument& document = Document(kMainSize);
    pugi::xml_document doc;
    doc.load_buffer(document.Utf8.data(), document.Utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    for (auto _ : AState) {
        TStringWriter writer;
        // Raw format adds no indentation or line breaks.
        doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
        benchmark::DoNotOptimize(writer.Text.data());
    }
    Count(AState, document);
}

BENCHMARK(BM_ParsePugixml)->Arg(kMainSize)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePugixml)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// ---- tinyxml2 -----------------------------------------------------------------------

#ifdef ZM_BENCH_TINYXML2
void BM_ParseTinyxml2(benchmark::State& AState)
{
    const TDocument& document = Document(static_cast<std::size_t>(AState.range(0)));
    for (auto _ : AState) {
        tinyxml2::XMLDocument doc;
        if (doc.Parse(document.Utf8.data(), document.Utf8.size()) != tinyxml2::XML_SUCCESS)
            AState.SkipWithError("tinyxml2 parse failed");
        benchmark::DoNotOptimize(doc.FirstChild());
    }
    Count(AState, document);
}

void BM_WriteTinyxml2(benchmark::State& AState)
{
    const TDocument& document = Document(kMainSize);
    tinyxml2::XMLDocument doc;
    doc.Parse(document.Utf8.data(), document.Utf8.size());
    for (auto _ : AState) {
        // With no file given the printer collects the text in memory; `true` selects compact
        // output, to match pugixml's raw format.
        tinyxml2::XMLPrinter printer(nullptr, true);
        doc.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
    Count(AState, document);
}

BENCHMARK(BM_ParseTinyxml2)->Arg(kMainSize)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTinyxml2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

int main(int argc, char** argv)
{
    // Set before the first document is built, so the large blocks of every run come from the heap
    // under the same rules.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
#ifndef ZM_BENCH_PUGIXML
    // The ratios naming these runs stay in the list below and print "not measured".
    std::printf("pugixml is not installed: its runs are left out\n");
#endif
#ifndef ZM_BENCH_TINYXML2
    std::printf("tinyxml2 is not installed: its runs are left out\n");
#endif
    const std::string whole = "/" + std::to_string(kMainSize) + "/real_time";
    // Called after the console report. If a filter left out every run of the main size, the
    // document is built here.
    const auto preamble = [] {
        std::printf("Document: %.1f MB of UTF-8 (%.1f MB as UTF-16)\n", Document(kMainSize).Utf8.size() / 1e6,
                    Document(kMainSize).Wide.size() * 2 / 1e6);
    };
    // Each ratio divides the first run's time by the second's, so the side to be favoured depends
    // on the order: tinyxml2 at 150 ms over ours at 100 ms gives 1.5, which meets a goal of at
    // least 1.
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"parse: tinyxml2 time / ours (goal >= 1)", "BM_ParseTinyxml2" + whole, "BM_ParseOurs" + whole},
         {"parse: ours time / pugixml (goal <= 4)", "BM_ParseOurs" + whole, "BM_ParsePugixml" + whole},
         {"write: tinyxml2 time / ours (goal >= 1)", "BM_WriteTinyxml2/real_time", "BM_WriteOurs/real_time"},
         {"write: ours time / pugixml", "BM_WriteOurs/real_time", "BM_WritePugixml/real_time"},
         {"parse: ours 16 MB time / 1 MB (goal <= 18)", "BM_ParseOurs/16/real_time", "BM_ParseOurs/1/real_time"},
         {"parse: ours 16 MB time / 4 MB (linear: 4)", "BM_ParseOurs/16/real_time", "BM_ParseOurs/4/real_time"},
         {"parse: pugixml 16 MB time / 1 MB", "BM_ParsePugixml/16/real_time", "BM_ParsePugixml/1/real_time"},
         {"parse: tinyxml2 16 MB time / 1 MB", "BM_ParseTinyxml2/16/real_time", "BM_ParseTinyxml2/1/real_time"}},
        preamble);
}
