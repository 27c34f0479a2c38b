/*
 * Checks that opening and reading accept regular files alone and report a failure with its errno
 * and path. The open test builds each kind of thing under the name "at" and tries it through
 * RunAside, whose exit code carries the outcome back. The read tests call ReadWholeFile on files,
 * a folder and a missing path, and check bytes, stamp and error together. Relative names are used
 * throughout, so each test works in a temporary current folder.
 */
#include "platform/RegularFile.h"

#include "Files.h"
#include "RunAside.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes what ATarget names, then "at" as a symbolic link to it.
std::function<void()> LinkTo(const char* ATarget, std::function<void()> AMakeTarget)
{
    // Captured by value, because the maker runs later, when the parameters of LinkTo are gone.
    return [=] {
        AMakeTarget();
        fs::create_symlink(ATarget, "at");
    };
}

class RegularFileTest : public ::testing::Test {
protected:
    // Must stay declared before FCurrent, which is built from its path; destruction then runs the
    // other way round.
    TempDir FDir;
    ScopedCurrentDir FCurrent{FDir.path()};
};

// Whatever lies at the path, Open answers at once: a regular file is opened,
// anything else is refused with the path, before it is opened. Each row runs
// aside with a bound, so an open that waits fails the row instead of hanging.
TEST_F(RegularFileTest, OpensRegularFilesAndRefusesAnythingElseWithoutWaiting)
{
    struct TCase {
        const char* Meaning;
        std::function<void()> Make;
        int Flags;
        int Errno;
    };
    // With O_NOFOLLOW a link is refused as a link, ELOOP, whatever it points to; without it the
    // target decides. O_CREAT makes a missing file but does not let an existing FIFO through.
    const TCase cases[] = {
        {"regular file", [] { WriteBytes("at", "bytes"); }, O_RDONLY, 0},
        {"nothing there", [] {}, O_RDONLY, ENOENT},
        {"nothing there, made", [] {}, O_WRONLY | O_CREAT, 0},
        {"folder", [] { fs::create_directory("at"); }, O_RDONLY, EISDIR},
        {"FIFO to read", [] { ::mkfifo("at", 0600); }, O_RDONLY, kNotRegularFile},
        {"FIFO to write, made if missing", [] { ::mkfifo("at", 0600); }, O_WRONLY | O_CREAT, kNotRegularFile},
        {"link to a device", [] { fs::create_symlink("/dev/zero", "at"); }, O_RDONLY, kNotRegularFile},
        {"link to a file", LinkTo("file", [] { WriteBytes("file", "bytes"); }), O_RDONLY, 0},
        {"link to a file, not followed", LinkTo("file", [] { WriteBytes("file", "bytes"); }), O_RDONLY | O_NOFOLLOW,
         ELOOP},
        {"link to a FIFO, not followed, made if missing", LinkTo("fifo", [] { ::mkfifo("fifo", 0600); }),
         O_WRONLY | O_CREAT | O_NOFOLLOW, ELOOP},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        // A fresh folder for each row, or the "at" of the row before would still lie there.
        TempDir dir;
        ScopedCurrentDir current(dir.path());
        row.Make();
        const TAsideRun run = RunAside([&] {
            TRegularFile file;
            const TFileStatus opened = file.Open("at", row.Flags);
            // An opened file must be regular and name no path; a refused one must be closed and
            // name the path it was asked for.
            const bool consistent = opened.Ok() ? file.IsOpen() && opened.Path.empty() && S_ISREG(file.Info().st_mode)
                                                : !file.IsOpen() && opened.Path == "at";
            if (!consistent) return 255;
            // The outcome travels as an exit code: 0 for opened, the errno for a refusal, 254 for
            // kNotRegularFile and 255 for a state that contradicts itself.
            return opened.Errno == kNotRegularFile ? 254 : opened.Errno;
        });
        ASSERT_NE(run.Code, -1) << "the open waited";
        EXPECT_EQ(run.Code, row.Errno == kNotRegularFile ? 254 : row.Errno);
    }
}

TEST_F(RegularFileTest, ReadsTheWholeFileUpToItsLimit)
{
    struct TCase {
        const char* Meaning;
        std::size_t Limit;
        int Errno;
    };
    const std::string bytes(70000, 'x'); // more than one read
    WriteBytes("file", bytes);
    // The limit is inclusive: 70000 bytes pass a limit of 70000 and fail one of 69999 with EFBIG.
    // A failed read leaves neither part of the bytes nor a stamp.
    for (const TCase& row : {TCase{"no limit", std::numeric_limits<std::size_t>::max(), 0},
                             TCase{"the limit itself", bytes.size(), 0},
                             TCase{"one byte over the limit", bytes.size() - 1, EFBIG}}) {
        SCOPED_TRACE(row.Meaning);
        TFileBytes read;
        const TReadResult result = ReadWholeFile("file", read, row.Limit);
        EXPECT_EQ(result.Errno, row.Errno);
        EXPECT_EQ(result.Path, row.Errno ? "file" : "");
        EXPECT_EQ(read.View(), row.Errno ? "" : bytes);
        EXPECT_EQ(result.Stamp, row.Errno ? TFileStamp{} : StampOf("file"));
    }
}

TEST_F(RegularFileTest, ReadThatCannotStartSaysWhyAndForWhichPath)
{
    fs::create_directory("folder");
    // Shared by both failing reads, so the size checked at the end shows that neither left
    // anything in it.
    TFileBytes read;
    const TReadResult folder = ReadWholeFile("folder", read);
    EXPECT_EQ(folder.Errno, EISDIR);
    EXPECT_EQ(folder.Path, "folder");
    const TReadResult missing = ReadWholeFile("missing/file", read);
    EXPECT_EQ(missing.Errno, ENOENT);
    EXPECT_EQ(missing.Path, "missing/file");
    EXPECT_EQ(read.Size, 0u);
}

} // namespace
