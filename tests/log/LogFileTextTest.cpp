/*
 * Checks the text log down to its bytes: the layout of a line, its code page, where the file is
 * placed, how it rotates and how it is copied. The fixture pins clock, regional settings and code
 * page, so a test can build the expected bytes with Line and compare them with the whole file.
 * Some tests go through a TLogFileText document, which puts a group code before the message and
 * accepts lines it cannot write. Others call WriteLogLine and CopyLogFile directly, whose answers
 * do tell of a failure. Files that must exist before a call are prepared by the tests, usually
 * after the document has made its folder.
 */
#include "log/LogFileText.h"

#include "FileSizeLimit.h"
#include "Files.h"
#include "TempDir.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/ProcessInfo.h"
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <future>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The time set in SetUp as a log line shows it; the 45 milliseconds are padded to 045.
const std::string kStamp = "2024.03.05 14:07:09:045";
// "Программа инициализирована" in Windows-1251.
const std::string kInitialised1251 =
    "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \xE8\xED\xE8\xF6\xE8\xE0\xEB\xE8\xE7\xE8\xF0\xEE\xE2\xE0\xED\xE0";

// The expected bytes of one line. ALabel brings its own blanks on both sides and AMsg its group
// code, if there is one: " ERROR   " and "Gen: x" give the stamp, " ERROR   Gen: x" and CR LF.
std::string Line(std::string_view ALabel, std::string_view AMsg)
{
    return kStamp + std::string(ALabel) + std::string(AMsg) + "\r\n";
}

// The names in AFolder, to see that nothing half-made was left behind.
std::set<std::string> Names(const fs::path& AFolder)
{
    // A set, because a directory is listed in no fixed order.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder)) names.insert(entry.path().filename().string());
    return names;
}

// Pinned clock, regional settings and code page, and a folder of its own.
class LogFileText : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
        SetClock([] { return EncodeDateTime({2024, 3, 5, 14, 7, 9, 45}); });
    }
    // Undoes the clock and the settings so that they do not reach tests outside this fixture.
    void TearDown() override
    {
        SetClock({});
        UnpinFormatSettings();
    }

    // A document writing to Logs/ALeaf in the test's folder.
    ComPtr<TLogFileText> Document(const std::string& ALeaf = "ZM_Tasks.log")
    {
        // Creating the document also makes the Logs folder. Tests that put a file of their own at
        // LogPath therefore call this first.
        return TLogFileText::Create(Utf8ToWide((Dir / "Logs" / ALeaf).string()));
    }
    fs::path LogPath(const std::string& ALeaf = "ZM_Tasks.log") const { return Dir / "Logs" / ALeaf; }

    TempDir Dir;
};

TEST_F(LogFileText, LineCarriesStampLabelGroupCodeAndText)
{
    struct TRow {
        const char* Meaning;
        TLogTypeMessage Type;
        std::string_view Label;
    };
    // Apart from the single blank, the labels are all nine characters wide, so the messages line
    // up. Values beyond the enumeration, whether 4 or 255, share one label and still write their
    // line.
    const TRow rows[] = {
        {"none: a single blank", ltNone, " "},
        {"error", ltError, " ERROR   "},
        {"warning", ltWarning, " WARNING "},
        {"information", ltInformation, " INFO    "},
        {"outside the enumeration", static_cast<TLogTypeMessage>(4), " UNCNOWN "},
        {"far outside the enumeration", static_cast<TLogTypeMessage>(255), " UNCNOWN "},
    };
    ComPtr<TLogFileText> document = Document();
    // The lines are gathered over all rows, so the comparison at the end also proves their order
    // and that each call appends.
    std::string expected;
    for (const TRow& row : rows) {
        EXPECT_TRUE(document->Log(lgGeneral, row.Type, "text")) << row.Meaning;
        expected += Line(row.Label, "Gen: text");
    }
    EXPECT_EQ(ReadBytes(LogPath()), expected);
}

TEST_F(LogFileText, RussianTextIsWrittenInTheAnsiCodePage)
{
    ComPtr<TLogFileText> document = Document();
    // The wide message and the wide argument of a narrow format take different ways into the file
    // but must end as the same Windows-1251 bytes. LogW answers with a count, Log with a bool.
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"Программа инициализирована"), 1);
    EXPECT_TRUE(document->Log(lgUser, ltWarning, "%s", {u"Программа инициализирована"}));
    EXPECT_EQ(ReadBytes(LogPath()),
              Line(" INFO    ", "Gen: " + kInitialised1251) + Line(" WARNING ", "Usr: " + kInitialised1251));
}

// A document whose narrow step logs again before it writes: the wide text of
// the outer message must survive the inner one.
class TEchoingLogFile : public TLogFileText {
public:
    static ComPtr<TEchoingLogFile> Create(std::u16string_view AFileName)
    {
        return ComPtr<TEchoingLogFile>(new TEchoingLogFile(AFileName));
    }
    // LogW passes through this override, which is how the test gets in between the wide call and
    // the writing of its line.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams) override
    {
        // The inner LogW comes back to this method. The flag sends that second call straight to
        // the base class; without it the echo would echo itself without end.
        if (!FEchoing) {
            FEchoing = true;
            LogW(AGroup, ltWarning, u"эхо");
            FEchoing = false;
        }
        return TLogFileText::Log(AGroup, AType, AStrMsg, AParams);
    }

private:
    using TLogFileText::TLogFileText;
    bool FEchoing = false;
};

TEST_F(LogFileText, MessageLoggedOnTheWayKeepsTheOuterText)
{
    ComPtr<TEchoingLogFile> document = TEchoingLogFile::Create(Utf8ToWide(LogPath().string()));
    // The echo is written before the outer call goes on, so its WARNING line stands first although
    // it was logged second.
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"Программа инициализирована"), 1);
    EXPECT_EQ(ReadBytes(LogPath()),
              Line(" WARNING ", "Gen: \xFD\xF5\xEE") + Line(" INFO    ", "Gen: " + kInitialised1251));
}

TEST_F(LogFileText, MessageIsFormattedOrWrittenAsGiven)
{
    struct TRow {
        const char* Meaning;
        TLogGroupMessage Group;
        std::string_view Format;
        TParams Params;
        std::string Message;
    };
    // A format that does not match its arguments is written as it stands, placeholder included,
    // and the call still succeeds. "100%%" is formatted even without arguments and gives "100%". A
    // surplus argument does no harm.
    const TRow rows[] = {
        {"integer and string", lgDataBase, "Task %d of \"%s\"", {3, u"Home"}, "DB: Task 3 of \"Home\""},
        {"percent sign", lgNone, "100%%", {}, "Non: 100%"},
        {"string for %d: unformatted", lgSetup, "Count %d", {u"three"}, "Set: Count %d"},
        {"missing argument: unformatted", lgKey, "Key %s", {}, "Key: Key %s"},
        {"no placeholder, surplus argument", lgSystem, "plain", {7}, "Sys: plain"},
    };
    ComPtr<TLogFileText> document = Document();
    std::string expected;
    for (const TRow& row : rows) {
        EXPECT_TRUE(document->Log(row.Group, ltInformation, row.Format, row.Params)) << row.Meaning;
        expected += Line(" INFO    ", row.Message);
    }
    EXPECT_EQ(ReadBytes(LogPath()), expected);
}

TEST_F(LogFileText, StampUsesTheLocaleTimeSeparator)
{
    TFormatSettings settings = HomeFormatSettings();
    settings.TimeSeparator = u'.';
    settings.DateSeparator = u'/'; // not used: the date is always written with dots
    // Replaces the settings pinned in SetUp; TearDown unpins these too.
    PinFormatSettings(settings);
    SetClock([] { return EncodeDateTime({987, 12, 1, 3, 4, 5, 6}); });
    ComPtr<TLogFileText> document = Document();
    document->Log(lgGeneral, ltNone, "x");
    // The time separator also stands before the milliseconds, so it appears three times. The year
    // 987 is padded to four digits.
    EXPECT_EQ(ReadBytes(LogPath()), "0987.12.01 03.04.05.006 Gen: x\r\n");
}

TEST_F(LogFileText, FolderIsMadeAtConstructionAndFileAtFirstLine)
{
    // Neither "a" nor the folder below it exists yet, so the constructor has to make both levels.
    ComPtr<TLogFileText> document = TLogFileText::Create(Utf8ToWide((Dir / "a" / "Логи" / "x.log").string()));
    EXPECT_TRUE(fs::is_directory(Dir / "a" / "Логи")); // UTF-8 on disk, whatever the ANSI code page
    EXPECT_FALSE(fs::exists(Dir / "a" / "Логи" / "x.log"));
    document->Log(lgGeneral, ltInformation, "first");
    EXPECT_EQ(ReadBytes(Dir / "a" / "Логи" / "x.log"), Line(" INFO    ", "Gen: first"));
}

TEST_F(LogFileText, UnwritableFolderLosesTheLineButTheDocumentTakesIt)
{
    // A regular file in the middle of the path stops the folder from being made whatever rights
    // the user running the test has.
    WriteBytes(Dir / "plain", "a regular file, not a folder");
    ComPtr<TLogFileText> document = TLogFileText::Create(Utf8ToWide((Dir / "plain" / "Logs" / "x.log").string()));
    // The document answers success although nothing was written: a caller is not told that the log
    // is out of order. WriteLogLine below reports false for the same path.
    EXPECT_TRUE(document->Log(lgGeneral, ltError, "lost"));
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"lost"), 1);
    const std::string path = (Dir / "plain" / "Logs" / "x.log").string();
    EXPECT_FALSE(WriteLogLine(ltError, "lost", path, path + ".old", ""));
    EXPECT_EQ(ReadBytes(Dir / "plain"), "a regular file, not a folder");
}

// ---- rotation --------------------------------------------------------------------

TEST_F(LogFileText, FileOfExactlyTheRotationSizeIsAppendedTo)
{
    ComPtr<TLogFileText> document = Document();
    // Only a file larger than the limit rotates. The size is tested before the line is added, so
    // this line may carry the file past the limit, and the move is left to a later line.
    const std::string content(LogFileRotationSize, 'a');
    WriteBytes(LogPath(), content);
    document->Log(lgGeneral, ltInformation, "next");
    EXPECT_EQ(ReadBytes(LogPath()), content + Line(" INFO    ", "Gen: next"));
    EXPECT_FALSE(fs::exists(LogPath("ZM_Tasks.log.old")));
}

// Moved, not copied: the old generation is the very file that grew (its
// inode), so a large log costs no copy and no second disk space.
TEST_F(LogFileText, LargerFileMovesToOldReplacingTheOldOne)
{
    ComPtr<TLogFileText> document = Document();
    // One byte over the limit is the smallest size that rotates.
    const std::string content(LogFileRotationSize + 1, 'b');
    WriteBytes(LogPath(), content);
    WriteBytes(LogPath("ZM_Tasks.log.old"), "the generation before");
    struct stat grown {};
    // The inode is taken before the logging call, since afterwards this name belongs to a new
    // file.
    ASSERT_EQ(::stat(LogPath().c_str(), &grown), 0);
    document->Log(lgGeneral, ltInformation, "new file");
    struct stat old {};
    ASSERT_EQ(::stat(LogPath("ZM_Tasks.log.old").c_str(), &old), 0);
    EXPECT_EQ(old.st_ino, grown.st_ino);
    EXPECT_EQ(ReadBytes(LogPath("ZM_Tasks.log.old")), content);
    EXPECT_EQ(ReadBytes(LogPath()), Line(" INFO    ", "Gen: new file"));
    // No third name may remain, such as a temporary file from the move.
    EXPECT_EQ(Names(Dir / "Logs"), (std::set<std::string>{"ZM_Tasks.log", "ZM_Tasks.log.old"}));
}

TEST_F(LogFileText, FailedMoveKeepsTheFileAndRetriesAtTheNextLine)
{
    ComPtr<TLogFileText> document = Document();
    const std::string content(LogFileRotationSize + 1, 'c');
    WriteBytes(LogPath(), content);
    // A file cannot be renamed over a folder, so the move fails for any user. The folder inside
    // keeps this one from being empty, so a plain removal would not clear the way either.
    fs::create_directories(LogPath("ZM_Tasks.log.old") / "in the way");

    // With the move refused, the line still goes to the end of the oversized file: losing a line
    // would be worse than growing past the limit.
    document->Log(lgGeneral, ltInformation, "kept");
    const std::string grown = content + Line(" INFO    ", "Gen: kept");
    EXPECT_EQ(ReadBytes(LogPath()), grown);
    EXPECT_TRUE(fs::is_directory(LogPath("ZM_Tasks.log.old")));
    EXPECT_EQ(Names(Dir / "Logs"), (std::set<std::string>{"ZM_Tasks.log", "ZM_Tasks.log.old"}));

    // Once the obstacle is gone the next line rotates by itself, and the old generation includes
    // the line kept above.
    fs::remove_all(LogPath("ZM_Tasks.log.old"));
    document->Log(lgGeneral, ltInformation, "rotated");
    EXPECT_EQ(ReadBytes(LogPath("ZM_Tasks.log.old")), grown);
    EXPECT_EQ(ReadBytes(LogPath()), Line(" INFO    ", "Gen: rotated"));
}

// ---- WriteLogLine ------------------------------------------------------------------

TEST_F(LogFileText, OneCharacterRuleBecomesSixtyOne)
{
    const std::string path = (Dir / "rules.log").string();
    // A message of exactly one character is drawn out to a rule of 61, whatever its type. Two
    // characters are already ordinary text and stay two.
    EXPECT_TRUE(WriteLogLine(ltNone, "=", path, "", ""));
    EXPECT_TRUE(WriteLogLine(ltInformation, "-", path, "", ""));
    EXPECT_TRUE(WriteLogLine(ltNone, "==", path, "", ""));
    EXPECT_EQ(ReadBytes(path), Line(" ", std::string(61, '=')) + Line(" INFO    ", std::string(61, '-')) +
                                   Line(" ", "=="));
}

TEST_F(LogFileText, EmptyAndBareNamesDefaultBesideTheProgram)
{
    const std::string programDir = fs::path(ProgramFilePath()).parent_path().string();
    // The process id keeps runs at the same time from sharing a file, as this one lies beside the
    // program and not in the test's own folder.
    const std::string bare = "zm-logfiletext-" + std::to_string(::getpid()) + ".log";
    EXPECT_TRUE(WriteLogLine(ltNone, "bare", bare, "", ""));
    const fs::path barePath = fs::path(programDir) / bare;
    EXPECT_EQ(ReadBytes(barePath), Line(" ", "bare"));
    {
        ComPtr<TLogFileText> document = TLogFileText::Create(Utf8ToWide(bare)); // its lines go where WriteLogLine puts them
        EXPECT_TRUE(document->Log(lgGeneral, ltNone, "document"));
    }
    EXPECT_EQ(ReadBytes(barePath), Line(" ", "bare") + Line(" ", "Gen: document"));
    fs::remove(barePath);

    // No name at all: the program file's name with ".log".
    const fs::path defaultPath = fs::path(ProgramFilePath()).replace_extension(".log");
    // A log of the program may already be there. Its content goes into the expected bytes, and the
    // file is removed only if this test made it.
    const bool existed = fs::exists(defaultPath);
    const std::string before = ReadBytes(defaultPath);
    EXPECT_TRUE(WriteLogLine(ltNone, "default", "", "", ""));
    EXPECT_EQ(ReadBytes(defaultPath), before + Line(" ", "default"));
    if (!existed) fs::remove(defaultPath);
}

TEST_F(LogFileText, EmptyOldNameRotatesBesideTheFile)
{
    const std::string path = (Dir / "x.log").string();
    const std::string content(LogFileRotationSize + 1, 'd');
    WriteBytes(path, content);
    // With the third argument empty, the old generation is named after the log itself with ".old"
    // added.
    EXPECT_TRUE(WriteLogLine(ltError, "after", path, "", ""));
    EXPECT_EQ(ReadBytes(path + ".old"), content);
    EXPECT_EQ(ReadBytes(path), Line(" ERROR   ", "after"));
}

// The current directory belongs to the whole program (the task file is
// relative to it): a directory argument must not move it.
TEST_F(LogFileText, DirectoryPlacesRelativeNamesWithoutChangingTheCurrentDirectory)
{
    // Declared before current, so it is destroyed after it and the folder outlives the object that
    // works in it.
    TempDir elsewhere;
    ScopedCurrentDir current(elsewhere.path());
    fs::create_directories(Dir / "sub");
    // The relative name is joined to the last argument, not to the current directory, which would
    // have put the file under elsewhere.
    EXPECT_TRUE(WriteLogLine(ltNone, "relative", "sub/x.log", "", Dir.str()));
    EXPECT_EQ(fs::current_path(), elsewhere.path());
    EXPECT_EQ(ReadBytes(Dir / "sub" / "x.log"), Line(" ", "relative"));
    EXPECT_FALSE(fs::exists(elsewhere / "sub"));

    const std::string absolute = (elsewhere / "abs.log").string();
    // An absolute name ignores the directory argument as long as that directory exists.
    EXPECT_TRUE(WriteLogLine(ltNone, "absolute", absolute, "", Dir.str()));
    EXPECT_EQ(ReadBytes(absolute), Line(" ", "absolute"));

    // A missing directory fails the call even for an absolute name that does not need it, and
    // nothing is appended.
    EXPECT_FALSE(WriteLogLine(ltNone, "lost", absolute, "", (Dir / "missing").string()));
    EXPECT_EQ(ReadBytes(absolute), Line(" ", "absolute"));
    EXPECT_EQ(fs::current_path(), elsewhere.path());
}

// ---- CopyLogFile ------------------------------------------------------------------

TEST_F(LogFileText, CopyReplacesTheDestinationFromAReadOnlySource)
{
    const fs::path source = Dir / "source.log";
    std::string content;
    // The lines add up to 228890 bytes: 140000 for the fixed seven characters of each line and
    // 88890 for the digits.
    for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n"; // several read buffers
    WriteBytes(source, content);
    // The copy may ask for no more than read access to its source.
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteBytes(Dir / "dest.log", "older and longer than nothing");

    EXPECT_TRUE(CopyLogFile(source.string(), (Dir / "dest.log").string()));
    EXPECT_EQ(ReadBytes(Dir / "dest.log"), content);
    EXPECT_EQ(ReadBytes(source), content);

    // A failed copy must leave the destination as it was, so the source has to be opened before
    // the destination is touched.
    EXPECT_FALSE(CopyLogFile((Dir / "missing.log").string(), (Dir / "dest.log").string()));
    EXPECT_EQ(ReadBytes(Dir / "dest.log"), content);
    // Unlike the document's constructor, a copy makes no folder for its destination.
    EXPECT_FALSE(CopyLogFile(source.string(), (Dir / "no folder" / "dest.log").string()));
    EXPECT_EQ(Names(Dir.path()), (std::set<std::string>{"source.log", "dest.log"}));
}

// A copy cut short (here by the file size limit, as by a full disk) answers
// false and leaves neither a half ".old" nor a stray temporary file.
TEST_F(LogFileText, CutShortCopyLeavesNoHalfFile)
{
    const fs::path source = Dir / "source.log";
    const std::string content(LogFileRotationSize + 1, 'e');
    WriteBytes(source, content);
    WriteBytes(Dir / "source.log.old", "previous");

    // Set only after both files are written, since the source itself is larger than this limit.
    TFileSizeLimit limit(100000);
    EXPECT_FALSE(CopyLogFile(source.string(), (Dir / "source.log.old").string()));
    EXPECT_EQ(ReadBytes(Dir / "source.log.old"), "previous");
    EXPECT_EQ(Names(Dir.path()), (std::set<std::string>{"source.log", "source.log.old"}));

    // The rotation copies nothing, so the same limit does not stop it: the
    // file becomes the old generation and the line starts a new file.
    EXPECT_TRUE(WriteLogLine(ltNone, "within the limit", source.string(), "", ""));
    // The old generation may be larger than the limit because a rename writes no data to it.
    EXPECT_EQ(ReadBytes(Dir / "source.log.old"), content);
    EXPECT_EQ(ReadBytes(source), Line(" ", "within the limit"));
}

// ---- what is not a regular file ------------------------------------------------------

// A FIFO (with or without a reader), a folder or a device at the log's name
// is skipped at once: the line is lost, the document still takes it, nothing
// is rotated, and CopyLogFile refuses it as a source. Each call runs aside
// with a bound, so a call that blocks fails the test instead of hanging it.
TEST_F(LogFileText, WhatIsNotARegularFileIsSkippedWithoutWaiting)
{
    enum TKind { kFifo, kFifoWithReader, kFolder, kDevice };
    for (const TKind kind : {kFifo, kFifoWithReader, kFolder, kDevice}) {
        SCOPED_TRACE(kind);
        // The document comes first because it makes the Logs folder in which the odd file is then
        // placed. Each kind has its own name, so no round meets the file of another.
        ComPtr<TLogFileText> document = Document("odd-" + std::to_string(kind) + ".log");
        const fs::path path = LogPath("odd-" + std::to_string(kind) + ".log");
        int reader = -1;
        if (kind == kFolder) fs::create_directories(path);
        else if (kind == kDevice) fs::create_symlink("/dev/null", path);
        else ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. The reader must
        // be there before the calls start, because opening the FIFO for writing without blocking
        // succeeds only when someone reads.
        if (kind == kFifoWithReader) reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        // The future of std::async waits in its destructor for the call to end, so a blocked call
        // has to be released before this scope is left.
        auto calls = std::async(std::launch::async, [&] {
            const bool documentTook = document->Log(lgGeneral, ltError, "lost") &&
                                      document->LogW(lgGeneral, ltError, u"lost") == 1;
            const bool written = WriteLogLine(ltError, "lost", path.string(), "", "");
            const bool copied = CopyLogFile(path.string(), (Dir / "copy.log").string());
            return documentTook && !written && !copied;
        });
        // Recorded before the release below, so a call that ended only with that help still counts
        // as one that waited.
        const bool ended = calls.wait_for(10s) == std::future_status::ready;
        // Let a call that waits on the FIFO go, so the test fails instead of
        // hanging: each round opens both ends once, drains and closes them.
        const auto ignoredPipe = std::signal(SIGPIPE, SIG_IGN);
        while (calls.wait_for(10ms) != std::future_status::ready) {
            // On Linux, opening a FIFO for both reading and writing does not wait and frees a call
            // waiting for either end. Reading it empty then makes room for a blocked writer.
            const int other = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            char drain[4096];
            while (other >= 0 && ::read(other, drain, sizeof drain) > 0) {
            }
            if (other >= 0) ::close(other);
        }
        // Put back before the assertion, which leaves the test at once when it fails.
        std::signal(SIGPIPE, ignoredPipe);
        ASSERT_TRUE(ended) << "a log call waited on " << path;
        EXPECT_TRUE(calls.get());
        EXPECT_FALSE(fs::exists(path.string() + ".old"));
        EXPECT_FALSE(fs::exists(Dir / "copy.log"));
        if (reader >= 0) {
            char byte;
            // The read gives 0 when no writer has the FIFO open and -1 when one has it open but
            // sent nothing; either means no bytes arrived.
            EXPECT_LE(::read(reader, &byte, 1), 0); // nothing reached the reader
            ::close(reader);
        }
    }
}

TEST(LastCharPos, FindsTheLastOccurrenceOneBased)
{
    struct TRow {
        const char* Meaning;
        std::u16string_view Text;
        char16_t Char;
        std::size_t Position;
    };
    // Positions count from one so that zero can mean "not found". In "a.b.exe" the dots stand at 2
    // and 4, and 4 is the answer. Positions are characters, not bytes: the second "л" of
    // "файл.лог" is the sixth.
    const TRow rows[] = {
        {"two dots: the last", u"a.b.exe", u'.', 4},
        {"at the end", u"name.", u'.', 5},
        {"at the start", u".log", u'.', 1},
        {"absent", u"ZM_Tasks", u'.', 0},
        {"empty text", u"", u'.', 0},
        {"wide character", u"файл.лог", u'л', 6},
    };
    for (const TRow& row : rows) EXPECT_EQ(LastCharPos(row.Text, row.Char), row.Position) << row.Meaning;
}

} // namespace
