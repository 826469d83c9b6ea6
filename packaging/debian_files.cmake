# The two files of debian/ that are made rather than written by hand, so that
# each fact has one place: debian/changelog from CHANGELOG.md (its newest
# date also gives the build's SOURCE_DATE_EPOCH) and debian/copyright, in
# Debian's machine-readable form, from LICENSE. Run by packaging/build-deb
# before dpkg-buildpackage:
#
#   cmake -DSOURCE_DIR=DIR -P packaging/debian_files.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -P packaging/debian_files.cmake")
endif()
set(PROJECT_SOURCE_DIR ${SOURCE_DIR})

# The version as project() sets it, which the changelog's newest entry must
# match, as the build's configure step checks too.
file(READ ${PROJECT_SOURCE_DIR}/CMakeLists.txt top_level)
if(NOT top_level MATCHES "\nproject\\(quarnel VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)[ )]")
  message(FATAL_ERROR "CMakeLists.txt: no project(quarnel VERSION ...)")
endif()
set(PROJECT_VERSION ${CMAKE_MATCH_1})
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)

set(QUARNEL_MAINTAINER "The Quarnel developers <developers@quarnel.org>")
# The package's revision of the version in project(). Without one, dpkg and
# lintian take the package for one native to Debian, whose changelog is
# changelog.gz rather than changelog.Debian.gz.
set(QUARNEL_DEBIAN_REVISION 1)
quarnel_debian_changelog(${QUARNEL_DEBIAN_REVISION} "${QUARNEL_MAINTAINER}" debian_changelog)
file(WRITE ${PROJECT_SOURCE_DIR}/debian/changelog "${debian_changelog}")

# Debian names the MIT licence of LICENSE "Expat".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
if(NOT license_text MATCHES "^MIT License\n\nCopyright ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: expected 'MIT License', a Copyright line and the licence text")
endif()
set(license_holders "${CMAKE_MATCH_1}")
# The licence text as the field's continuation lines: each indented by one
# space, an empty line written as " .".
string(REPLACE "\n\n" "\n.\n" license_body "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " license_body " ${license_body}")
file(WRITE ${PROJECT_SOURCE_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quarnel
Upstream-Contact: ${QUARNEL_MAINTAINER}

Files: *
Copyright: ${license_holders}
License: Expat
${license_body}
")
