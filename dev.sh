#!/bin/sh
# Installs what is missing, builds, and starts the lesson or runs the tests.
#   ./dev.sh start [OPTION]...   build and start the lesson in a window
#   ./dev.sh test                build and run the whole test suite
#   ./dev.sh build               build only
# Both are quick when nothing changed: packages are installed only when
# missing, and the build is incremental (in ./build).
set -eu
cd "$(dirname "$0")"

BUILD_PACKAGES="build-essential cmake pkg-config libsdl2-dev libfreetype-dev libpng-dev xfonts-shinonome googletest libgtest-dev libbenchmark-dev"
TEST_PACKAGES="xvfb xdotool imagemagick x11-apps x11-utils"

install_missing() {
    missing=""
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

build() {
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build build --parallel "$(nproc)"
}

command="${1:-start}"
[ $# -gt 0 ] && shift
case "$command" in
    start)
        install_missing $BUILD_PACKAGES
        build
        exec ./build/app/locus "$@"
        ;;
    test)
        install_missing $BUILD_PACKAGES $TEST_PACKAGES
        build
        ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
        ;;
    build)
        install_missing $BUILD_PACKAGES
        build
        ;;
    *)
        echo "usage: ./dev.sh start|test|build" >&2
        exit 2
        ;;
esac
