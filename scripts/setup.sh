#!/usr/bin/env bash
# Shared by ./run and ./test: installs what is missing from Debian's packages,
# then configures and builds with CMake and Ninja into build/.
set -euo pipefail

ZM_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth dbus dbus-bin dbus-daemon
    clang libclang-rt-14-dev
    libpugixml-dev libtinyxml2-dev
)

zm_install_missing() {
    local missing=()
    for package in "${ZM_PACKAGES[@]}"; do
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

zm_build() {
    local build_dir="${1:-build}"
    shift || true
    local launcher=()
    # A compiler cache, when the machine has one, makes rebuilds of a fresh
    # clone cheap; nothing depends on it.
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" "$@"
    cmake --build "$build_dir" -j"$(nproc)"
}
