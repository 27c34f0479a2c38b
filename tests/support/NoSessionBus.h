#pragma once
// No session bus, the same on every machine: the address names a socket that
// cannot exist, so nothing falls back to the user's bus (the C library would
// try $XDG_RUNTIME_DIR/bus when the variable is unset or empty). CTest gives
// every test this address (cmake/ZmTesting.cmake); a private bus replaces it.
#include <cstdlib>

inline constexpr const char* kNoSessionBusAddress = "unix:path=/nonexistent/zm-tests-have-no-session-bus";
inline constexpr const char* kNoSessionBusEnvironment =
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zm-tests-have-no-session-bus";

inline void UseNoSessionBus() { setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 1); }
