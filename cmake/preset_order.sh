# shellcheck shell=sh
# The order of the presets' builds, for the scripts that build them:
# dev.sh and cmake/packaging/release.sh source this file. The web and
# Windows builds compile what only a native build can make, since its
# generators run on this machine: the glyph table and the icon, which their
# presets name in CMakePresets.json (LOCUS_GLYPH_DATA_CPP and
# LOCUS_WINDOWS_ICON, in build/release).

# preset_needs PRESET COMMAND [ARGUMENT]...: when PRESET's build takes files
# of another preset's build, runs COMMAND with its arguments, that preset's
# name and the targets that make the files ("COMMAND release
# locus_glyph_data"), and gives its status; otherwise does nothing.
preset_needs() {
    case "$1" in
        web | web-test)
            shift
            "$@" release locus_glyph_data
            ;;
        windows | windows-test)
            shift
            "$@" release locus_glyph_data locus_windows_icon
            ;;
    esac
}
