#pragma once
// A secret store for one test: GNOME Keyring's Secret Service on the test's
// private session bus (PrivateBus.h, made first), its keyrings in the test's
// folder, unlocked with a test password fed on standard input. The user's
// keyring and bus are never touched. Stopped at the end.
#include "Command.h"
#include "Files.h"
#include "PrivateBus.h"
#include "ProgramRun.h"

#include <filesystem>
#include <stdexcept>
#include <string>

inline bool KeyringDaemonInstalled()
{
    return IsOnPath("gnome-keyring-daemon");
}

class TPrivateKeyring {
public:
    TPrivateKeyring(const TPrivateBus& ABus, const std::filesystem::path& ADir)
        : FDir(ADir / "keyring"), FProcess(Start(ABus, FDir))
    {
        const bool serving = WaitUntil([&] { return ABus.PidOf(QStringLiteral("org.freedesktop.secrets")) > 0; });
        if (!serving) throw std::runtime_error("gnome-keyring-daemon did not serve: " + FProcess.Output());
    }

    // Where the keyring files are.
    std::filesystem::path KeyringFolder() const { return FDir / "data" / "keyrings"; }

private:
    static TBackgroundCommand Start(const TPrivateBus& ABus, const std::filesystem::path& ADir)
    {
        std::filesystem::create_directories(ADir / "data");
        std::filesystem::create_directories(ADir / "home");
        std::filesystem::create_directories(ADir / "runtime");
        std::filesystem::permissions(ADir / "runtime", std::filesystem::perms::owner_all);
        WriteBytes(ADir / "unlock", "keyring-test-password");
        TCommandOptions options;
        options.Env = {{"DBUS_SESSION_BUS_ADDRESS", ABus.Address()},
                       {"XDG_DATA_HOME", (ADir / "data").string()},
                       {"XDG_RUNTIME_DIR", (ADir / "runtime").string()},
                       {"HOME", (ADir / "home").string()}};
        return TBackgroundCommand({"sh", "-c", "exec gnome-keyring-daemon --foreground --components=secrets --unlock < \"$0\"",
                                   (ADir / "unlock").string()},
                                  options);
    }

    std::filesystem::path FDir;
    TBackgroundCommand FProcess;
};
