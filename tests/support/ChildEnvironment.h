#pragma once
// What a test hands a program it starts with execve: its environment and
// arguments as the null-ended arrays of pointers execve takes, and the user
// nobody a test running as root hands it to, so file modes hold.
#include <grp.h>
#include <initializer_list>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ; // after unistd.h, which may declare it too

// This process's environment without the entries that start with one of
// ADropped ("DISPLAY=", "LC_"), then AAdded ("NAME=value").
template <class Dropped = std::initializer_list<std::string_view>>
std::vector<std::string> EnvironmentWithout(const Dropped& ADropped, const std::vector<std::string>& AAdded)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        bool kept = true;
        for (std::string_view dropped : ADropped) kept = kept && !text.starts_with(dropped);
        if (kept) result.emplace_back(text);
    }
    result.insert(result.end(), AAdded.begin(), AAdded.end());
    return result;
}

// Pointers into AStrings, ended by a null one; valid while AStrings is.
inline std::vector<char*> NullEnded(std::vector<std::string>& AStrings)
{
    std::vector<char*> pointers;
    for (std::string& text : AStrings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// The user nobody and its group; looked up before a fork, since the look-up
// is not safe in a forked child.
inline std::pair<uid_t, gid_t> NobodyIds()
{
    const passwd* user = ::getpwnam("nobody");
    if (!user) throw std::runtime_error("no user nobody on this machine");
    return {user->pw_uid, user->pw_gid};
}

// In a forked child: becomes AIds' user without root's groups; false when refused.
inline bool BecomeUser(std::pair<uid_t, gid_t> AIds)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(AIds.second) == 0 && ::setuid(AIds.first) == 0;
}
