#!/bin/sh
# Installs what is missing, then builds and runs through the CMake presets
# of CMakePresets.json, each in build/PRESET. ./dev.sh help lists the
# commands; each is quick when nothing changed: packages are installed only
# when missing, and the builds are incremental. A build prints a line; its
# whole output goes to build/PRESET.log, and is shown only when it fails.
set -eu
# Relative paths given to the program (./dev.sh start --trace t.jsonl) are
# taken from the folder this was called from.
caller="$PWD"
cd "$(dirname "$0")"
root="$PWD"

usage() {
    cat <<'EOF'
usage: ./dev.sh COMMAND [ARGUMENT]...
  start [OPTION]...          build the program and its icons (release) and start the lesson
  test [CTEST OPTION]...     the whole test suite, as CI runs it, with one line a suite at the end
                             (locally, fuzzing and sanitizers only after a rebuild, and no release
                             check; CI=1 runs all)
  sanitize [CTEST OPTION]... the test suite under AddressSanitizer and UndefinedBehaviorSanitizer
  fuzz [SECONDS [TARGET]...] fuzz each target for SECONDS, 20 by default (fuzz/run.sh)
  build                      build the program and the test suite (dev)
  web [serve [PORT] [--lan] [--seed N] [--verbose]]
                             build the web version into build/web/site; serve shows it (--seed N: one
                             figure for the class; --verbose: a line for each request)
  windows                    cross-build build-windows/locus.exe for Windows
  release [--url https://HOST/PATH/]
                             every artefact handed out, from a fresh clone of this commit, in dist/:
                             the .deb, the Windows and web zips, the iPad web clip (with --url), SHA256SUMS
  bench [--quick]            build with the benchmarks and print every performance figure
  docs [--check]             draw every picture of docs/images from the program, or compare them
                             with a new drawing (docs/images/make.sh)
  fresh                      the README's two commands on a new minimal Debian 12 (as root)
  help                       this list
EOF
}

# The tests write and compare Japanese file names and arguments, and the
# Wine runs read them through the locale. Where the environment names no
# UTF-8 locale (a plain Debian 12 sets none, so the locale is POSIX), the
# C library's own C.UTF-8 is taken; LC_ALL, LC_CTYPE and LANG are read as
# the C library reads them.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *.[Uu][Tt][Ff]-8 | *.[Uu][Tt][Ff]8 | *.[Uu][Tt][Ff]-8@* | *.[Uu][Tt][Ff]8@*) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac

# The order of the presets' builds: preset_needs.
# shellcheck source=cmake/preset_order.sh
. cmake/preset_order.sh

jobs="$(nproc)"

# packages GROUP...: the Debian packages of each group of
# cmake/debian_packages.txt; a group it lacks is an error.
packages() {
    for group in "$@"; do
        line="$(sed -n "s/^$group:[[:space:]]*//p" cmake/debian_packages.txt)"
        if [ -z "$line" ]; then
            echo "dev.sh: cmake/debian_packages.txt has no package group $group" >&2
            return 1
        fi
        echo "$line"
    done
}

# as_root COMMAND...: as root, or through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing GROUP...: installs the packages of the groups that are
# not installed yet.
install_missing() {
    wanted="$(packages "$@")" || return 1
    set --
    for package in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            set -- "$@" "$package"
        fi
    done
    [ $# -eq 0 ] && return 0
    echo "Installing: $*"
    as_root apt-get update -qq &&
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# build PRESET [TARGET]...: configures and builds the preset (only TARGETs,
# when given) into build/PRESET, with one line on the terminal and the
# whole output in build/PRESET.log, which is shown when a step fails. What
# the preset's build takes of another's (preset_needs) is built first. Two
# builds of one preset at once would write the same files and log: the
# second waits for the first (flock on build/PRESET.lock).
build() {
    preset_needs "$1" build || return 1
    case "$1" in
        web | web-test) ;;
        *) class_sources || return 1 ;;
    esac
    preset="$1"
    shift
    mkdir -p build
    log="build/$preset.log"
    if [ $# -gt 0 ]; then
        set -- --target "$@"
    fi
    (
        if ! flock -n 9; then
            echo "Waiting for another build of build/$preset to end"
            flock 9
        fi
        echo "Building build/$preset (cmake --preset $preset; output in $log)"
        if ! { cmake --preset "$preset" && cmake --build --preset "$preset" "$@"; } >"$log" 2>&1; then
            tail -n 60 "$log" >&2
            echo "dev.sh: building build/$preset failed; the whole output is in $log" >&2
            exit 1
        fi
    ) 9>"build/$preset.lock"
}

# The web version in build/web/site, as it is handed out, with the release
# build's glyph table; the web preset also sets the NODE_PATH by which
# emscripten's optimiser finds Debian's acorn.
web_build() {
    build web
}

# The same with the test hooks, in build/web-test/site, for the web
# end-to-end test.
web_test_build() {
    build web-test
}

# The class's libraries, which every build but the web's compiles into the
# program: the sources of Debian's own packages (cpp-httplib, qrcodegen) of
# the installed versions, fetched once with apt-get source into
# build/class-sources (the presets' LOCUS_CLASS_SOURCES). Debian's binary
# cpp-httplib is a shared library on libssl, libcrypto and brotli, which
# every start would load; mingw-w64 has neither library. Their source lines
# are added beside the mirror's binary ones where missing.
# They are fetched again when the installed versions change (an update of
# Debian's packages, a security fix among them): build/class-sources/fetched
# names the versions fetched. Two builds at once fetch them once (flock on
# build/class-sources.lock).
# Each is PACKAGE:FOLDER:FALLBACK, the binary package whose source is
# fetched, the folder it is unpacked into and what serves where the mirror
# lacks its Debian changes (fetch_class_sources).
CLASS_SOURCES="libcpp-httplib-dev:cpp-httplib:none libqrcodegencpp-dev:qrcodegen:tarball"
class_sources() {
    # Its variables have names of their own: the step that runs it keeps its
    # name in $name.
    sources_folder="$root/build/class-sources"
    sources_wanted=""
    for source_package in $CLASS_SOURCES; do
        sources_wanted="$sources_wanted$(dpkg-query -W -f='${source:Package}=${source:Version} ' "${source_package%%:*}")" ||
            return 1
    done
    fetched_now() { [ "$(cat "$sources_folder/fetched" 2>/dev/null)" = "$sources_wanted" ]; }
    fetched_now && return 0
    mkdir -p "$root/build"
    (
        flock 8
        fetched_now || fetch_class_sources
    ) 8>"$sources_folder.lock"
}

fetch_class_sources() {
    sources_list=/etc/apt/sources.list.d/locus-deb-src.sources
    if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
            "Suites: bookworm bookworm-updates" "Components: main" \
            "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
            "Types: deb-src" "URIs: http://deb.debian.org/debian-security" \
            "Suites: bookworm-security" "Components: main" \
            "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" >"$sources_folder.sources"
        as_root cp "$sources_folder.sources" "$sources_list" && rm -f "$sources_folder.sources" &&
            as_root apt-get update -qq || return 1
    fi
    rm -rf "$sources_folder" && mkdir -p "$sources_folder" || return 1
    # Each into a folder named for its library, with Debian's changes
    # applied. cpp-httplib's carry a security fix, so it is never taken from
    # its upstream tarball alone. Some mirrors lack qrcodegen's Debian changes;
    # it draws only the address the program makes itself, so the upstream
    # tarball of the same version serves there.
    for source_package in $CLASS_SOURCES; do
        binary_package="${source_package%%:*}"
        folder="${source_package#*:}"
        fallback="${folder#*:}"
        folder="${folder%%:*}"
        source_version="$(dpkg-query -W -f='${source:Package}=${source:Version}' "$binary_package")" ||
            return 1
        source_name="${source_version%%=*}"
        (
            cd "$sources_folder" || exit 1
            if apt-get source -qq --download-only "$source_version" >/dev/null 2>&1; then
                dpkg-source -x -- "$source_name"_*.dsc "$folder" >/dev/null 2>&1
            else
                [ "$fallback" = tarball ] &&
                    apt-get source -qq --download-only --tar-only "$source_version" >/dev/null 2>&1 &&
                    mkdir "$folder" &&
                    tar -xf "$source_name"_*.orig.tar.* --strip-components=1 -C "$folder"
            fi
        ) || {
            echo "dev.sh: apt-get source $source_version failed" >&2
            return 1
        }
    done
    echo "$sources_wanted" >"$sources_folder/fetched"
}

# build-windows/locus.exe, as it is handed out, with the release build's
# glyph table and icon.
windows_build() {
    build windows
}

# The same with the test hooks, in build-windows-test, for the Wine tests.
windows_test_build() {
    build windows-test
}

# What is handed out, which the shipped check (label shipped) looks into
# for test hooks: the program alone, the web site and locus.exe.
shipped_build() {
    build release locus && web_build && windows_build
}

# playwright-core, which the web version's end-to-end test points at
# Debian's chromium. tests/web/.npmrc makes a package that wants a newer
# Node.js than this one an error, not a warning; the web_engines_check test
# checks every package against Debian 12's Node.js on any machine.
web_test_setup() {
    # A plain Debian 12 has no Node.js; machines that ship their own keep it.
    if ! command -v npm >/dev/null 2>&1; then
        install_missing node || return 1
    fi
    # Again when the lock file changed since the last install.
    if [ ! -f tests/web/node_modules/.package-lock.json ] ||
        [ -n "$(find tests/web/package-lock.json -newer tests/web/node_modules/.package-lock.json)" ]; then
        echo "Installing the web tests' packages (npm ci --prefix tests/web)"
        npm ci --prefix tests/web --no-audit --no-fund >/dev/null || return 1
    fi
}

# The functions that ./dev.sh test runs as steps chain their commands with
# && or return: inside its if, the shell's -e does not stop them.

# The test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Any report ends the test that caused it, with a stack and the status 86,
# which no run of the program gives by itself (the sanitize test preset sets
# ASAN_OPTIONS and UBSAN_OPTIONS; options of your own are added after ours).
sanitize() {
    build sanitize && ctest --preset sanitize --parallel "$jobs" "$@"
}

# Two steps of ./dev.sh test need not repeat on a machine where nothing they
# run has changed: the fuzzing (four 20-second runs, one a target) and the
# suite under the sanitizers. CI (CI=1 or LOCUS_CI=1, which .ci/run sets)
# runs both every time. A local run builds them and runs them only when one
# of their programs was rebuilt since the last run that passed
# (build/PRESET/clean-run, removed as the step starts and touched when it
# passes), or when CTest options were given. `./dev.sh fuzz` and `./dev.sh sanitize` run
# whenever asked.
FUZZ_TARGETS="number_input key_script program pupil_event"
on_ci() {
    [ "${CI:-}" = 1 ] || [ "${LOCUS_CI:-}" = 1 ]
}

# unchanged PRESET: true, with a line saying so, when no program in
# build/PRESET is newer than its last clean run's stamp.
unchanged() {
    stamp="build/$1/clean-run"
    [ -f "$stamp" ] || return 1
    rebuilt="$(find "build/$1" -type f -perm -u+x -newer "$stamp" -print | head -n 1)"
    [ -z "$rebuilt" ] || return 1
    echo "Skipped: nothing in build/$1 was rebuilt since its last clean run (CI=1 runs it anyway)"
}

fuzz_step() {
    if ! on_ci; then
        for target in $FUZZ_TARGETS; do set -- "$@" "fuzz_$target"; done
        build fuzz "$@" || return 1
        unchanged fuzz && return 0
    fi
    rm -f build/fuzz/clean-run
    set --
    for target in $FUZZ_TARGETS; do set -- "$@" "$target"; done
    fuzz/run.sh 20 "$@" && touch build/fuzz/clean-run
}

sanitize_step() {
    if ! on_ci && [ $# -eq 0 ]; then
        build sanitize || return 1
        unchanged sanitize && return 0
    fi
    rm -f build/sanitize/clean-run
    sanitize "$@" || return 1
    if [ $# -eq 0 ]; then touch build/sanitize/clean-run; fi
}

# The release made twice from fresh clones, compared byte for byte, and
# its Debian package installed with apt, run (headless, and in a window in
# an X server of its own) and removed: some two minutes of building, so CI
# alone runs it. The main suite's release_deb_check checks the package
# (LOCUS_RELEASE_DEB).
release_step() {
    if ! on_ci; then
        echo "Skipped: the release's reproducibility and install checks run in CI only (LOCUS_CI=1)"
        return 0
    fi
    install_missing build web windows release release-test &&
        tests/release/reproducible_check.sh build/reproducible &&
        tests/release/install_check.sh "$(release_deb)"
}

# The Debian package of the release step's first release.
release_deb() {
    ls build/reproducible/a/dist/locus_*_amd64.deb 2>/dev/null
}

# The main suite. On CI its checks of the release's Debian package and zips
# take the release step's.
main_suite() {
    if on_ci && deb="$(release_deb)"; then
        LOCUS_RELEASE_DEB="$root/$deb"
        LOCUS_RELEASE_DIST="${LOCUS_RELEASE_DEB%/*}"
        export LOCUS_RELEASE_DEB LOCUS_RELEASE_DIST
    fi
    ctest --preset ci --parallel "$jobs" "$@"
}

# ./dev.sh test runs every step and suite even when an earlier one fails,
# and ends with one line for each. step NAME COMMAND... runs one with its
# output on the terminal and in build/steps/NAME.log, and keeps its status.
steps=""
step() {
    name="$1"
    shift
    mkdir -p build/steps
    rm -f "build/steps/$name.status"
    steps="$steps $name"
    # A step that exits (a failed build) leaves no status: that is a failure.
    {
        if "$@"; then status=0; else status=$?; fi
        echo "$status" >"build/steps/$name.status"
    } 2>&1 | tee "build/steps/$name.log"
}

# One line for a step: passed or failed, with what CTest or the fuzzer
# counted, and the tests CTest skipped, by name. On CI, where every test
# runs, a skip fails its step.
step_line() {
    name="$1"
    log="build/steps/$name.log"
    status="$(cat "build/steps/$name.status" 2>/dev/null || echo none)"
    if [ "$status" = 0 ]; then result=passed; else result=failed; fi
    counts="$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)"
    if [ -n "$counts" ]; then
        failed="${counts% *}"
        total="${counts#* }"
        skipped="$(sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | tr '\n' ' ')"
        skipped="${skipped% }"
        detail="$((total - failed))/$total tests passed, $(echo "$skipped" | wc -w) of them skipped${skipped:+: $skipped}"
        if [ -n "$skipped" ] && on_ci; then
            result=failed
            detail="$detail, on CI, where every test must run"
        fi
    elif grep -q '^Skipped: nothing in build/' "$log"; then
        detail="skipped: nothing rebuilt since its last clean run"
    elif grep -q '^Skipped: .* in CI only' "$log"; then
        detail="skipped: CI only"
    elif [ "$name" = fuzz ]; then
        detail="$(grep -c '^fuzzing ' "$log" || true) targets fuzzed"
    elif [ "$status" = none ]; then
        detail="stopped"
    else
        detail="status $status"
    fi
    printf '  %-16s %s (%s; build/steps/%s.log)\n' "$name" "$result" "$detail" "$name"
    [ "$result" = passed ]
}

summary() {
    echo
    echo "dev.sh test:"
    all=0
    for name in $steps; do
        step_line "$name" || all=1
    done
    return "$all"
}

command="${1:-start}"
[ $# -gt 0 ] && shift
case "$command" in
    start)
        install_missing build
        # A class serves the pupils' page: the web build's site, which the
        # program finds beside its build (build/web/site).
        for argument in "$@"; do
            if [ "$argument" = --class ]; then
                install_missing web
                web_build
                break
            fi
        done
        # The icons too, so that `cmake --install build/release` works after it.
        build release locus locus_icons
        cd "$caller"
        exec "$root/build/release/app/locus" "$@"
        ;;
    test)
        install_missing build suite test web web-serve web-test windows windows-test
        # The tests that may skip (skip_report): on CI none; here the check
        # of the release's package, which ./dev.sh release makes.
        if on_ci; then LOCUS_EXPECTED_SKIPS=""; else LOCUS_EXPECTED_SKIPS="release_deb_check release_zip_check"; fi
        export LOCUS_EXPECTED_SKIPS
        step build build ci
        # The test variants, which the web and Wine tests drive, and the
        # builds that are handed out, which the shipped check looks into.
        step web-test web_test_build
        step windows-test windows_test_build
        step shipped shipped_build
        step web-packages web_test_setup
        # The short fuzz runs and the sanitizer suite first, so the run ends
        # with the main suite's summary.
        step fuzz fuzz_step
        step sanitize sanitize_step "$@"
        step release release_step
        step main main_suite "$@"
        summary
        ;;
    sanitize)
        install_missing build suite test
        sanitize "$@"
        ;;
    fuzz)
        install_missing build suite test
        fuzz/run.sh "$@"
        ;;
    build)
        install_missing build suite
        build dev
        ;;
    bench)
        install_missing build bench
        build bench locus locus_benchmarks locus_window_probe locus_sdl_present_probe \
            locus_static_true
        ./build/bench/bench/locus_benchmarks --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true
        python3 bench/headless_start.py build/bench
        exec python3 bench/measure.py build/bench "$@"
        ;;
    web)
        if [ "${1:-}" = serve ]; then
            shift
            install_missing build web web-serve
            # A port that cannot be served on is refused before the build.
            web/serve.sh --check "$@"
            web_build
            # The address a class names, chosen as `locus --class` does.
            build release locus_class_address_tool
            LOCUS_CLASS_ADDRESS_TOOL="$root/build/release/classroom/server/locus-class-address"
            export LOCUS_CLASS_ADDRESS_TOOL
            exec web/serve.sh build/web/site "$@"
        fi
        install_missing build web
        web_build
        echo "Built build/web/site; ./dev.sh web serve shows it on http://127.0.0.1:8000/"
        ;;
    windows)
        install_missing build windows
        windows_build
        echo "Built build-windows/locus.exe ($(du -k build-windows/locus.exe | cut -f1) kB); copy it to a Windows PC"
        ;;
    release)
        install_missing build web windows release
        class_sources
        exec cmake/packaging/release.sh "$@" dist
        ;;
    docs)
        install_missing build suite test web web-test
        build dev locus locus_window_e2e locus_error_box_e2e locus_window_fill_e2e &&
            web_test_build && web_test_setup
        exec docs/images/make.sh "$@" build/dev
        ;;
    fresh)
        install_missing fresh
        exec tests/fresh/fresh_check.sh "$@"
        ;;
    help | -h | --help)
        usage
        ;;
    *)
        usage >&2
        exit 2
        ;;
esac
