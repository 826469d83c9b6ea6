# Reads CHANGELOG.md, the one record of what each version brought, for what
# is made from it: the AppStream releases and the Debian changelog. Stops the
# configuration when its newest version is not project()'s, so the version
# cannot be raised in one place and forgotten in the other.
#
# Sets QUARNEL_RELEASE_COUNT and, for each release N from 0 (the newest),
# QUARNEL_RELEASE_<N>_VERSION, QUARNEL_RELEASE_<N>_DATE (YYYY-MM-DD) and
# QUARNEL_RELEASE_<N>_ITEMS: a list of items, each its lines joined by
# newlines, without the leading "- " or the continuation indent. A ';' in an
# item would split it in CMake's lists, so it is held as the character
# QUARNEL_CHANGELOG_SEMICOLON until written out.

set(changelog_file ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
# CMake then configures again whenever the changelog changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_file})

file(READ ${changelog_file} changelog_text)
string(ASCII 31 QUARNEL_CHANGELOG_SEMICOLON)
string(REPLACE ";" "${QUARNEL_CHANGELOG_SEMICOLON}" changelog_text "${changelog_text}")
# Markdown's code quotes mean nothing in a Debian changelog or in AppStream.
string(REPLACE "`" "" changelog_text "${changelog_text}")
string(REPLACE "\n" ";" changelog_lines "${changelog_text}")

set(QUARNEL_RELEASE_COUNT 0)
set(release -1)
set(item "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## ")
    if(NOT line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
      message(FATAL_ERROR "CHANGELOG.md: a heading must read '## VERSION - YYYY-MM-DD': ${line}")
    endif()
    if(NOT item STREQUAL "")
      list(APPEND QUARNEL_RELEASE_${release}_ITEMS "${item}")
      set(item "")
    endif()
    math(EXPR release "${release} + 1")
    set(QUARNEL_RELEASE_${release}_VERSION ${CMAKE_MATCH_1})
    set(QUARNEL_RELEASE_${release}_DATE ${CMAKE_MATCH_2})
    set(QUARNEL_RELEASE_${release}_ITEMS "")
  elseif(release LESS 0 OR line STREQUAL "")
    # The introduction before the first release, and the blank lines.
  elseif(line MATCHES "^- (.+)$")
    if(NOT item STREQUAL "")
      list(APPEND QUARNEL_RELEASE_${release}_ITEMS "${item}")
    endif()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ].*)$" AND NOT item STREQUAL "")
    string(APPEND item "\n${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "CHANGELOG.md: under a release, only items '- ...' and their "
      "lines indented by two spaces: ${line}")
  endif()
endforeach()
if(NOT item STREQUAL "")
  list(APPEND QUARNEL_RELEASE_${release}_ITEMS "${item}")
endif()
math(EXPR QUARNEL_RELEASE_COUNT "${release} + 1")

if(QUARNEL_RELEASE_COUNT EQUAL 0)
  message(FATAL_ERROR "CHANGELOG.md names no release")
endif()
if(NOT QUARNEL_RELEASE_0_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md begins with ${QUARNEL_RELEASE_0_VERSION}, but project() "
    "says ${PROJECT_VERSION}: say what ${PROJECT_VERSION} brings at the top of CHANGELOG.md")
endif()
foreach(n RANGE ${release})
  if(QUARNEL_RELEASE_${n}_ITEMS STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md: ${QUARNEL_RELEASE_${n}_VERSION} lists nothing")
  endif()
endforeach()

# The date as RFC 5322 wants it in a Debian changelog: "Wed, 23 Dec 2026
# 00:00:00 +0000", the weekday from the days since 1970 (a Thursday).
function(quarnel_rfc5322_date iso_date out_var)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" unused "${iso_date}")
  set(day_text ${CMAKE_MATCH_3})
  # The 1 in front keeps a leading zero from reading as octal.
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  # Days from the civil date, counting years from March so that the leap day
  # falls at a year's end.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR month_from_march "(${month} + 9) % 12")
  math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  set(${out_var} "${weekday_name}, ${day_text} ${month_name} ${CMAKE_MATCH_1} 00:00:00 +0000"
    PARENT_SCOPE)
endfunction()

# The releases as AppStream's <release> elements, each with its items as a
# list, for the metainfo file.
function(quarnel_appstream_releases out_var)
  set(xml "")
  math(EXPR last "${QUARNEL_RELEASE_COUNT} - 1")
  foreach(n RANGE ${last})
    string(APPEND xml "    <release version=\"${QUARNEL_RELEASE_${n}_VERSION}\" "
      "date=\"${QUARNEL_RELEASE_${n}_DATE}\">\n      <description>\n        <ul>\n")
    foreach(item IN LISTS QUARNEL_RELEASE_${n}_ITEMS)
      string(REPLACE "&" "&amp;" item "${item}")
      string(REPLACE "<" "&lt;" item "${item}")
      string(REPLACE ">" "&gt;" item "${item}")
      string(REPLACE "\n" " " item "${item}")
      string(REPLACE "${QUARNEL_CHANGELOG_SEMICOLON}" ";" item "${item}")
      string(APPEND xml "          <li>${item}</li>\n")
    endforeach()
    string(APPEND xml "        </ul>\n      </description>\n    </release>\n")
  endforeach()
  # configure_file puts the text in a line of its own.
  string(REGEX REPLACE "\n$" "" xml "${xml}")
  set(${out_var} "${xml}" PARENT_SCOPE)
endfunction()

# The releases in the Debian changelog's format: package version VERSION-
# REVISION, one "  * " entry for each item with its further lines indented
# under it, and MAINTAINER's trailer line with the release's date.
function(quarnel_debian_changelog revision maintainer out_var)
  set(text "")
  math(EXPR last "${QUARNEL_RELEASE_COUNT} - 1")
  foreach(n RANGE ${last})
    if(n GREATER 0)
      string(APPEND text "\n")
    endif()
    string(APPEND text
      "quarnel (${QUARNEL_RELEASE_${n}_VERSION}-${revision}) bookworm; urgency=medium\n\n")
    foreach(item IN LISTS QUARNEL_RELEASE_${n}_ITEMS)
      string(REPLACE "\n" "\n    " item "${item}")
      string(REPLACE "${QUARNEL_CHANGELOG_SEMICOLON}" ";" item "${item}")
      string(APPEND text "  * ${item}\n")
    endforeach()
    quarnel_rfc5322_date(${QUARNEL_RELEASE_${n}_DATE} date)
    string(APPEND text "\n -- ${maintainer}  ${date}\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
