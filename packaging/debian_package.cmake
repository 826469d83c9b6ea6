# The Debian package (`make deb`): CPack's DEB generator over the install
# rules of CMakeLists.txt, and beside them what Debian policy asks of a
# package: the copyright file and changelog.Debian.gz in
# /usr/share/doc/quarnel, both made from the tree's LICENSE and CHANGELOG.md,
# and the lintian overrides. Those describe the package rather than the
# program, so they are a component that `make install` leaves out.
#
# Included by the top-level CMakeLists.txt after its install rules and after
# packaging/changelog.cmake.

set(QUARNEL_MAINTAINER "The Quarnel developers <developers@quarnel.org>")
# The package's revision of the version in project(). Without one, dpkg and
# lintian take the package for one native to Debian, whose changelog is
# changelog.gz rather than changelog.Debian.gz.
set(QUARNEL_DEBIAN_REVISION 1)
set(QUARNEL_DEB_DOC_DIR ${CMAKE_BINARY_DIR}/deb_doc)

# --- The files in /usr/share/doc/quarnel -------------------------------------
quarnel_debian_changelog(${QUARNEL_DEBIAN_REVISION} "${QUARNEL_MAINTAINER}" debian_changelog)
# GENERATE writes only when the text changed, so a new configure does not
# compress again.
file(GENERATE OUTPUT ${QUARNEL_DEB_DOC_DIR}/changelog.Debian CONTENT "${debian_changelog}")

# The copyright file in Debian's machine-readable form, with LICENSE's
# holders and text: Debian names the MIT licence of LICENSE "Expat".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license_text MATCHES "^MIT License\n\nCopyright ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: expected 'MIT License', a Copyright line and the licence text")
endif()
set(license_holders "${CMAKE_MATCH_1}")
# The licence text as the field's continuation lines: each indented by one
# space, an empty line written as " .".
string(REPLACE "\n\n" "\n.\n" license_body "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " license_body " ${license_body}")
file(GENERATE OUTPUT ${QUARNEL_DEB_DOC_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quarnel
Upstream-Contact: ${QUARNEL_MAINTAINER}

Files: *
Copyright: ${license_holders}
License: Expat
${license_body}
")

# Debian wants the project's own changelog too, as changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${QUARNEL_DEB_DOC_DIR}/changelog COPYONLY)
add_custom_command(
  OUTPUT ${QUARNEL_DEB_DOC_DIR}/changelog.Debian.gz ${QUARNEL_DEB_DOC_DIR}/changelog.gz
  COMMAND gzip -9nkf changelog.Debian changelog
  WORKING_DIRECTORY ${QUARNEL_DEB_DOC_DIR}
  DEPENDS ${QUARNEL_DEB_DOC_DIR}/changelog.Debian ${QUARNEL_DEB_DOC_DIR}/changelog
  COMMENT "Compressing the changelogs for the Debian package")
add_custom_target(quarnel_deb_doc ALL
  DEPENDS ${QUARNEL_DEB_DOC_DIR}/changelog.Debian.gz ${QUARNEL_DEB_DOC_DIR}/changelog.gz)

install(FILES
    ${QUARNEL_DEB_DOC_DIR}/copyright
    ${QUARNEL_DEB_DOC_DIR}/changelog.Debian.gz
    ${QUARNEL_DEB_DOC_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian_files EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian_overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME quarnel
  COMPONENT debian_files EXCLUDE_FROM_ALL)

# --- CPack ---------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUARNEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The program's install rules (the default component) and the package's own
# files, as one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian_files)
set(CPACK_DEBIAN_PACKAGE_NAME quarnel)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUARNEL_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARNEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the libraries the binaries load, as dpkg-shlibdeps
# finds them: never the -dev packages or tools the build used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven editor for a set of 256 Game Boy tiles")
# The long description; CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quarnel is a full-screen editor for one set of 256 Game Boy tiles of 8x8
pixels in four colours, driven from the keyboard. It shows all 256
characters at their real size and an enlarged strip of the current one,
undoes the last seven edits, saves the set in its own file and exports it
as an assembler include file for a Game Boy program.

The package also holds quarnel-convert, which converts the set between
Quarnel's file, raw tiles and PNG images, and writes it as C source for
GBDK or as RGBDS source.")
include(CPack)
