/*
 * One class makes and deletes a uniquely named folder, the other switches the process's current
 * directory and switches it back. Used together, the folder must be made first, so that the
 * directory is left before it is removed.
 */
#pragma once
// A private temporary folder for one test, removed with everything in it at the
// end; ScopedCurrentDir makes it the current directory for the test's length.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the final name over the six X's, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "zm-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        // A test may have taken away the folder's write permission, without which its entries
        // cannot be removed; errors are dropped because a destructor must not throw.
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return FPath; }
    std::string str() const { return FPath.string(); }
    std::filesystem::path operator/(const std::string& AName) const { return FPath / AName; }

private:
    std::filesystem::path FPath;
};

class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::filesystem::path& ADir) : FPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(ADir);
    }
    ~ScopedCurrentDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(FPrevious, ignored);
    }

private:
    std::filesystem::path FPrevious;
};
