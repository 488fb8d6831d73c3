# SPDX-License-Identifier: MIT
# The version the programs report (VORN_VERSION) and the time their dated
# files carry (VORN_SOURCE_DATE_EPOCH), both from packaging/version: the
# package build (debian/rules) passes the package's version instead, which
# must be a form of project(VERSION). Read when configuring: a tree built
# across later commits keeps the version it was configured with.
set(VORN_PACKAGE_VERSION "" CACHE STRING "Version of the Debian package being built (debian/rules sets it)")
set(version_script ${PROJECT_SOURCE_DIR}/packaging/version)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)

if(VORN_PACKAGE_VERSION)
  string(REPLACE "." "\\." project_pattern "${PROJECT_VERSION}")
  if(NOT VORN_PACKAGE_VERSION MATCHES "^${project_pattern}([~+][^-]*)?(-.*)?$")
    message(FATAL_ERROR "The package's version ${VORN_PACKAGE_VERSION} is not a version of "
      "project(VERSION) ${PROJECT_VERSION}: debian/changelog's top entry must name it "
      "(make deb adds the entry of a build between releases)")
  endif()
  set(VORN_VERSION ${VORN_PACKAGE_VERSION})
else()
  execute_process(COMMAND ${version_script} ${PROJECT_VERSION}
    OUTPUT_VARIABLE VORN_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VORN_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND ${version_script} --epoch ${PROJECT_VERSION}
    OUTPUT_VARIABLE VORN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()

# The releases debian/changelog records, newest first, as AppStream lists
# them: <release version="0.1.0" date="2026-12-18"/>.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_lines REGEX "^(vorn \\(| -- )")
set(VORN_METAINFO_RELEASES "")
set(released "")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^vorn \\(([^)]+)\\) ([^;]+);")
    set(released "")
    if(NOT CMAKE_MATCH_2 STREQUAL "UNRELEASED")
      set(released ${CMAKE_MATCH_1})
    endif()
  elseif(released AND line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    foreach(part month day)
      string(LENGTH "${${part}}" length)
      if(length EQUAL 1)
        set(${part} "0${${part}}")
      endif()
    endforeach()
    string(APPEND VORN_METAINFO_RELEASES "    <release version=\"${released}\" date=\"${year}-${month}-${day}\"/>\n")
    set(released "")
  endif()
endforeach()
string(STRIP "${VORN_METAINFO_RELEASES}" VORN_METAINFO_RELEASES)
