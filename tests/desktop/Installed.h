#pragma once
// ZM_Tasks installed by `cmake --install` of this build into a prefix in the
// test's own folder, and what an installed tree must hold.
#include "Command.h"
#include "Files.h"
#include "ProgramRun.h"

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(ZM_BUILD_DIR) || !defined(ZM_DESKTOP_ID) || !defined(ZM_CORE_EXE) || !defined(ZM_LOGSYSTEM_EXE) || \
    !defined(ZM_CMAKE_COMMAND)
#error "the build names its folder, the desktop id, the servers and cmake"
#endif

namespace fs = std::filesystem;

inline const std::string kDesktopId = ZM_DESKTOP_ID;
inline const std::vector<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The environment of a command that must write nothing outside what it is
// given: its home and XDG folders lie in AOutside, so a write there shows.
inline TCommandOptions Confined(const fs::path& AOutside)
{
    TCommandOptions options;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        options.Env.emplace_back(name, AOutside.string());
    options.Env.emplace_back("DESTDIR", std::nullopt);
    return options;
}

inline TCommandResult InstallInto(const fs::path& APrefix, const fs::path& AOutside)
{
    fs::create_directories(AOutside);
    return RunCommand({ZM_CMAKE_COMMAND, "--install", ZM_BUILD_DIR, "--prefix", APrefix.string()}, Confined(AOutside));
}

// The bus names a server of this build owns, one a line of its --names.
inline std::vector<std::string> BusNames(const char* AServer)
{
    const TCommandResult names = RunCommand({AServer, "--names"});
    std::vector<std::string> result;
    std::istringstream lines(names.Output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) result.push_back(line);
    return result;
}

// Every file an install puts under its prefix, relative to it.
inline std::set<std::string> ExpectedFiles()
{
    std::set<std::string> files = {
        "bin/ZM_Tasks",
        "bin/zm-core",
        "bin/zm-logsystem",
        "share/applications/" + kDesktopId + ".desktop",
        "share/dbus-1/interfaces/ZM.Core.xml",
        "share/icons/hicolor/scalable/apps/" + kDesktopId + ".svg",
        "share/metainfo/" + kDesktopId + ".metainfo.xml",
        "share/doc/zm-tasks/copyright",
        "share/doc/zm-tasks/changelog.gz",
        "share/doc/zm-tasks/README.md.gz",
        "share/man/man1/ZM_Tasks.1.gz",
        "share/man/man1/zm-core.1.gz",
        "share/man/man1/zm-logsystem.1.gz",
    };
    for (const char* server : {ZM_CORE_EXE, ZM_LOGSYSTEM_EXE})
        for (const std::string& name : BusNames(server)) files.insert("share/dbus-1/services/" + name + ".service");
    for (const int size : kIconSizes)
        files.insert("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                     kDesktopId + ".png");
    return files;
}

// Every file (or link) under ARoot, relative to it.
inline std::set<std::string> FilesUnder(const fs::path& ARoot)
{
    std::set<std::string> files;
    if (!fs::exists(ARoot)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(ARoot))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), ARoot).string());
    return files;
}

// The value of AKey ("Exec", "Name[ru]") in a desktop or service file's lines.
inline std::string KeyValue(const fs::path& AFile, const std::string& AKey)
{
    std::istringstream lines(ReadBytes(AFile));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(AKey + "=", 0) == 0) return line.substr(AKey.size() + 1);
    return "<no " + AKey + ">";
}
