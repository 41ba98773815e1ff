# The Debian package of the native build (cpack -G DEB in the release
# build, which ./dev.sh release runs): what `cmake --install` puts under
# /usr, with the guide's page, the package's copyright and changelog beside it,
# and its dependencies found by dpkg-shlibdeps from the libraries the
# program links. cmake/packaging/stage.cmake makes the staged tree as
# Debian wants it before CPack packs it: man page and changelog compressed
# without time stamps, files 0644 and folders 0755, every time stamp that of
# SOURCE_DATE_EPOCH. Included from the top level after the install rules.
include_guard(GLOBAL)
include(GNUInstallDirs)

# The version is written once, in project(): the changelog's newest entry
# takes it from there. The copyright file holds the MIT licence of LICENSE
# and the licences of what the programs contain; the release's zips carry
# it as LICENSE.txt.
configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/changelog.in
  ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE LOCUS_LICENSE_TEXT)
configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/copyright.in
  ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.ja.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/copyright
  ${CMAKE_BINARY_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Registered with doc-base, so that documentation browsers list the guide's
# page (which the package carries in place of guide.ja.md).
install(FILES ${PROJECT_SOURCE_DIR}/cmake/packaging/locus.doc-base
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc-base RENAME locus)

# The pupils' page that `locus --class` serves: the web preset's site, in
# /usr/share/locus/site, where the program finds it (../share/locus/site
# from /usr/bin). The release builds the web preset before it packs; an
# install from a build without it has no class page.
locus_preset_binary_dir(LOCUS_PACKAGED_WEB_DIR web)
install(DIRECTORY ${LOCUS_PACKAGED_WEB_DIR}/site/ DESTINATION ${CMAKE_INSTALL_DATADIR}/locus/site
  OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME locus)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian's policy wants an address beside the maintainer's name; the
# project has no mailbox, and the reserved .invalid domain says so.
set(CPACK_PACKAGE_VENDOR "the locus authors")
set(CPACK_PACKAGE_CONTACT "the locus authors <authors@locus.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive geometry lesson on loci for school pupils")
# The long description, below the summary; CPack indents its lines and
# writes an empty one as the policy's " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The pupil types distances, and the lesson constructs, point by point,
the points at equal distance from two points (the perpendicular bisector)
and from two lines (the angle bisector), with an automatic demonstration of
each. The screen texts are in Japanese; the keyboard alone drives it.

Besides the window it runs headless, writing a PNG picture or an animated
GIF of a scripted run, for slides and handouts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's libraries are loaded when a window opens, not linked, so the
# libraries' own dependencies do not name them: the package does.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.18), libx11-6")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/packaging/stage.cmake)
# stage.cmake makes the guide's page with the release's own generator.
set(CPACK_LOCUS_GUIDE ${PROJECT_SOURCE_DIR}/docs/guide.ja.md)
set(CPACK_LOCUS_RELEASE_FILES ${PROJECT_SOURCE_DIR}/cmake/packaging/release_files.py)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
