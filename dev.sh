#!/bin/sh
# Installs what is missing, then builds and runs through the CMake presets
# of CMakePresets.json, each in build/PRESET:
#   ./dev.sh start [OPTION]...   build the program alone (release) and start
#                                the lesson in a window
#   ./dev.sh test [CTEST OPTION]...
#                                the whole test suite, as CI runs it: short
#                                fuzz runs (fuzz), the sanitizer suite
#                                (sanitize), the web build (release, web) and
#                                the Windows build (windows) for their
#                                end-to-end tests, then the main suite (ci)
#   ./dev.sh sanitize [CTEST OPTION]...
#                                the test suite under AddressSanitizer and
#                                UndefinedBehaviorSanitizer (sanitize)
#   ./dev.sh fuzz [SECONDS [TARGET]...]
#                                fuzz each target for SECONDS, 20 by default
#                                (fuzz/run.sh, fuzz)
#   ./dev.sh build               build the program and the test suite (dev)
#   ./dev.sh web [serve [PORT] [--lan]]
#                                build the web version into build/web/site;
#                                serve shows it on http://127.0.0.1:PORT/,
#                                --lan on this machine's network address
#                                too, printed with a QR code (web/serve.sh)
#   ./dev.sh windows             cross-build build-windows/locus.exe for
#                                Windows (release for the glyph table and
#                                the icon, then windows)
#   ./dev.sh bench [--quick]     build with the benchmarks (bench) and print
#                                every performance figure: the benchmark
#                                suite, then the window under Xvfb
# All are quick when nothing changed: packages are installed only when
# missing, and the builds are incremental. A build prints a line; its whole
# output goes to build/PRESET.log, and is shown only when it fails.
set -eu
cd "$(dirname "$0")"

# What building the program needs, and no more: ./dev.sh start installs these.
BUILD_PACKAGES="build-essential cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libpng-dev libgif-dev xfonts-shinonome libfast-float-dev libfmt-dev"
# The test suite: GoogleTest to build it (./dev.sh build); to run it all,
# the X server, the Xlib and XTest of the X server driver, a window manager
# and libfaketime (two pictures saved in one second) for the window's tests,
# ImageMagick and desktop-file-utils for the install check, Python's imaging
# library for the check that reads a recording with a second decoder, clang
# with its libFuzzer runtime for the fuzz targets, and clang-format for the
# check of the code's layout.
SUITE_PACKAGES="googletest libgtest-dev"
TEST_PACKAGES="$SUITE_PACKAGES clang-format xvfb libx11-dev libxtst-dev openbox faketime imagemagick python3-pil desktop-file-utils clang libclang-rt-14-dev"
BENCH_PACKAGES="libbenchmark-dev xvfb libx11-dev libxtst-dev"
WEB_PACKAGES="emscripten"
# Serving the web version to a class prints its address as a QR code.
WEB_SERVE_PACKAGES="qrencode"
WEB_TEST_PACKAGES="chromium $WEB_SERVE_PACKAGES"
# The Windows build: Debian's mingw-w64 cross compiler and stb_image_write;
# its tests run it under Wine (wine64, and wine for its loader).
WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix libstb-dev"
WINDOWS_TEST_PACKAGES="wine wine64"

jobs="$(nproc)"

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

# build PRESET [TARGET]...: configures and builds the preset (only TARGETs,
# when given) into build/PRESET, with one line on the terminal and the
# whole output in build/PRESET.log, which is shown when a step fails.
build() {
    preset="$1"
    shift
    mkdir -p build
    log="build/$preset.log"
    echo "Building build/$preset (cmake --preset $preset; output in $log)"
    if [ $# -gt 0 ]; then
        set -- --target "$@"
    fi
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset" "$@"; } >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "dev.sh: building build/$preset failed; the whole output is in $log" >&2
        exit 1
    fi
}

# The web version in build/web/site. The glyph table's generator has to run
# on this machine, so the release build makes the table, which the web
# preset names (LOCUS_GLYPH_DATA_CPP); the web preset also sets the
# NODE_PATH by which emscripten's optimiser finds Debian's acorn.
web_build() {
    build release locus_glyph_data
    build web
}

# build-windows/locus.exe. The glyph table's generator and the icon's run on
# this machine, so the release build makes them, and the windows preset
# names them (LOCUS_GLYPH_DATA_CPP, LOCUS_WINDOWS_ICON).
windows_build() {
    build release locus_glyph_data locus_windows_icon
    build windows
}

# playwright-core, which the web version's end-to-end test points at
# Debian's chromium.
web_test_setup() {
    # A plain Debian 12 has no Node.js; machines that ship their own keep it.
    if ! command -v npm >/dev/null 2>&1; then
        install_missing nodejs npm
    fi
    if [ ! -f tests/web/node_modules/playwright-core/package.json ]; then
        npm ci --prefix tests/web --no-audit --no-fund >/dev/null
    fi
}

# The test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Any report ends the test that caused it, with a stack and the status 86,
# which no run of the program gives by itself (the sanitize test preset sets
# ASAN_OPTIONS and UBSAN_OPTIONS; options of your own are added after ours).
# The long runs are left out: under the sanitizers they take many minutes,
# and the normal suite has them.
sanitize() {
    build sanitize
    ctest --preset sanitize --parallel "$jobs" "$@"
}

command="${1:-start}"
[ $# -gt 0 ] && shift
case "$command" in
    start)
        install_missing $BUILD_PACKAGES
        build release locus
        exec ./build/release/app/locus "$@"
        ;;
    test)
        install_missing $BUILD_PACKAGES $TEST_PACKAGES $WEB_PACKAGES $WEB_TEST_PACKAGES \
            $WINDOWS_PACKAGES $WINDOWS_TEST_PACKAGES
        build ci
        web_build
        windows_build
        web_test_setup
        # The short fuzz runs and the sanitizer suite first, so the run ends
        # with the main suite's summary.
        fuzz/run.sh 20
        sanitize
        ctest --preset ci --parallel "$jobs" "$@"
        ;;
    sanitize)
        install_missing $BUILD_PACKAGES $TEST_PACKAGES
        sanitize "$@"
        ;;
    fuzz)
        install_missing $BUILD_PACKAGES $TEST_PACKAGES
        fuzz/run.sh "$@"
        ;;
    build)
        install_missing $BUILD_PACKAGES $SUITE_PACKAGES
        build dev
        ;;
    bench)
        install_missing $BUILD_PACKAGES $BENCH_PACKAGES
        build bench locus locus_benchmarks locus_window_probe locus_sdl_present_probe
        ./build/bench/bench/locus_benchmarks --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true
        exec python3 bench/measure.py build/bench "$@"
        ;;
    web)
        if [ "${1:-}" = serve ]; then
            install_missing $BUILD_PACKAGES $WEB_PACKAGES $WEB_SERVE_PACKAGES
            web_build
            shift
            exec web/serve.sh build/web/site "$@"
        fi
        install_missing $BUILD_PACKAGES $WEB_PACKAGES
        web_build
        echo "Built build/web/site; ./dev.sh web serve shows it on http://127.0.0.1:8000/"
        ;;
    windows)
        install_missing $BUILD_PACKAGES $WINDOWS_PACKAGES
        windows_build
        echo "Built build-windows/locus.exe ($(du -k build-windows/locus.exe | cut -f1) kB); copy it to a Windows PC"
        ;;
    *)
        echo "usage: ./dev.sh start|test|sanitize|fuzz|build|bench|web|windows" >&2
        exit 2
        ;;
esac
