#!/bin/sh
# Installs what is missing, builds, and starts the lesson or runs the tests.
#   ./dev.sh start [OPTION]...   build and start the lesson in a window
#   ./dev.sh test                build and run the whole test suite, then the
#                                sanitizer suite and a short fuzz run (CI)
#   ./dev.sh sanitize            build with AddressSanitizer and
#                                UndefinedBehaviorSanitizer in ./build-sanitize
#                                and run the test suite there
#   ./dev.sh fuzz [SECONDS [TARGET]...]
#                                fuzz each target for SECONDS (default 20)
#   ./dev.sh build               build only
#   ./dev.sh web [serve [PORT]]  build the web version into ./build-web/site;
#                                serve shows it on http://127.0.0.1:PORT/
#   ./dev.sh bench [--quick]     build in ./build-bench with the benchmarks and
#                                print every performance figure: the benchmark
#                                suite, then the window under Xvfb
# All are quick when nothing changed: packages are installed only when
# missing, and the builds are incremental (in ./build, ./build-sanitize and
# ./build-fuzz).
set -eu
cd "$(dirname "$0")"

BUILD_PACKAGES="build-essential cmake pkg-config libsdl2-dev libfreetype-dev libpng-dev xfonts-shinonome googletest libgtest-dev libbenchmark-dev libfast-float-dev libfmt-dev"
TEST_PACKAGES="xvfb xdotool imagemagick x11-apps x11-utils clang libclang-rt-14-dev openbox desktop-file-utils"

WEB_PACKAGES="emscripten"
WEB_TEST_PACKAGES="chromium"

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

# The web version in ./build-web/site. The glyph table's generator has to run
# on this machine, so the native build in ./build makes the table for it;
# emscripten's optimiser finds Debian's acorn through NODE_PATH.
web_build() {
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build build --parallel "$(nproc)" --target locus_glyph_data
    export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
    if [ ! -f build-web/CMakeCache.txt ]; then
        emcmake cmake -S web -B build-web \
            -DLOCUS_GLYPH_DATA_CPP="$PWD/build/generated/glyph_data.cpp" >/dev/null
    fi
    cmake --build build-web --parallel "$(nproc)"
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
# which no run of the program gives by itself. The long runs are left out:
# under the sanitizers they take many minutes, and the normal suite has them.
sanitize() {
    if [ ! -f build-sanitize/CMakeCache.txt ]; then
        cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DLOCUS_SANITIZE=address,undefined >/dev/null
    fi
    cmake --build build-sanitize --parallel "$(nproc)"
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:exitcode=86}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=86}" \
        ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" -LE long "$@"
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
        install_missing $WEB_PACKAGES $WEB_TEST_PACKAGES
        web_build
        web_test_setup
        # The short fuzz runs and the sanitizer suite first, so the run ends
        # with the main suite's summary.
        fuzz/run.sh 20
        sanitize
        ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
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
        install_missing $BUILD_PACKAGES
        build
        ;;
    bench)
        install_missing $BUILD_PACKAGES xvfb libx11-dev libxtst-dev
        cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCUS_BUILD_BENCHMARKS=ON >/dev/null
        cmake --build build-bench --parallel "$(nproc)" --target locus locus_benchmarks \
            locus_window_probe locus_sdl_present_probe
        ./build-bench/bench/locus_benchmarks --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true
        exec python3 bench/measure.py build-bench "$@"
        ;;
    web)
        install_missing $BUILD_PACKAGES $WEB_PACKAGES
        web_build
        if [ "${1:-}" = serve ]; then
            echo "The lesson is on http://127.0.0.1:${2:-8000}/ (Ctrl+C stops)"
            exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "${2:-8000}"
        fi
        echo "Built ./build-web/site; ./dev.sh web serve shows it on http://127.0.0.1:8000/"
        ;;
    *)
        echo "usage: ./dev.sh start|test|sanitize|fuzz|build|bench|web" >&2
        exit 2
        ;;
esac
