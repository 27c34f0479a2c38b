#!/usr/bin/env bash
# Shared by ./run and ./test: installs what is missing from Debian's packages,
# then configures and builds with CMake and Ninja into build/.
set -euo pipefail

# What building and running the program need (./run): the compiler and
# build tools, Qt, libical for iCalendar and the zone data it reads TZIDs
# with, Xvfb for a machine without a display, the D-Bus daemon for a private
# session bus, QtKeychain for the sync password and libsecret, which it loads
# at run time to reach the desktop's secret store.
ZM_RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libical-dev tzdata
    xvfb xauth dbus dbus-bin dbus-daemon
    qtkeychain-qt6-dev libsecret-1-0
)
# What the tests, the fuzz run and the benchmarks need besides (./test):
# GoogleTest and Google Benchmark, clang with the fuzzer runtime, the XML
# libraries the benchmarks compare with, Python's icalendar (it reads what
# the iCalendar tests export and is the iCalendar benchmark's peer), the
# validators of the desktop entry and the metainfo, what cpack needs for the
# Debian package (dpkg-shlibdeps, file) and lintian, which checks it, a
# window manager with the X tools the desktop session test drives the
# program with, a real notification server for the reminders' notices; the
# CalDAV servers the sync tests start (Radicale as its Python module only, so
# no system service comes with it; Xandikos), python3-caldav as a third
# client, openssl for a test certificate, and GNOME Keyring for a private
# test keyring.
ZM_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libpugixml-dev libtinyxml2-dev
    python3 python3-icalendar
    desktop-file-utils appstream
    dpkg-dev file lintian
    openbox xdotool x11-utils x11-xkb-utils xclip
    dunst
    python3-radicale xandikos python3-caldav openssl gnome-keyring
)
ZM_PACKAGES=("${ZM_RUN_PACKAGES[@]}" "${ZM_TEST_PACKAGES[@]}")

# Installs the packages named, or ZM_PACKAGES when none is named.
zm_install_missing() {
    local wanted=("$@") missing=()
    ((${#wanted[@]})) || wanted=("${ZM_PACKAGES[@]}")
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# zm_configure <build dir> [cmake options]: configures with CMake and Ninja.
zm_configure() {
    local build_dir="${1:-build}"
    shift || true
    local launcher=()
    # A compiler cache, when the machine has one, makes rebuilds of a fresh
    # clone cheap; nothing depends on it.
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" "$@"
}

# zm_build <build dir> [cmake options]: configures, then builds everything.
zm_build() {
    zm_configure "$@"
    cmake --build "${1:-build}" -j"$(nproc)"
}

# The program and its servers, without tests and benchmarks: a build folder
# made here leaves them out, so nothing but ZM_RUN_PACKAGES is needed; one
# that ./test made keeps them.
zm_build_program() {
    local build_dir="${1:-build}"
    if [[ -f "$build_dir/CMakeCache.txt" ]]; then
        zm_configure "$build_dir"
    else
        zm_configure "$build_dir" -DZM_BUILD_TESTS=OFF -DZM_BUILD_BENCH=OFF
    fi
    cmake --build "$build_dir" -j"$(nproc)" --target ZM_Tasks zm-core zm-logsystem
}

# The locales the tests read task files under (the 12-hour clock is
# en_US's own); the program itself needs none of them.
ZM_TEST_LOCALES=(ru_RU.UTF-8 en_US.UTF-8)

zm_locale_installed() {
    [[ $(LC_ALL="$1" locale charmap 2>/dev/null) == "${1##*.}" ]]
}

# Test-only set-up: makes the missing test locales through Debian's locales
# package (enabled in /etc/locale.gen, so a later locale-gen keeps them).
zm_make_test_locales() {
    local missing=()
    for name in "${ZM_TEST_LOCALES[@]}"; do
        zm_locale_installed "$name" || missing+=("$name")
    done
    ((${#missing[@]})) || return 0
    zm_install_missing locales
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    for name in "${missing[@]}"; do
        local entry="$name ${name##*.}"
        if grep -Eq "^#? *${entry}\$" /etc/locale.gen; then
            $sudo sed -i -E "s/^#? *${entry}\$/${entry}/" /etc/locale.gen
        else
            echo "$entry" | $sudo tee -a /etc/locale.gen >/dev/null
        fi
    done
    echo "Making locales: ${missing[*]}"
    $sudo locale-gen --keep-existing
    for name in "${missing[@]}"; do
        zm_locale_installed "$name" || { echo "Locale $name could not be made" >&2; return 1; }
    done
}
