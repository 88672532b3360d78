# Installation, the Debian and RPM packages, and the source tarball.
#
# Included by the top-level CMakeLists.txt once the `quillarn` executable target exists.
#
#   cmake --install build --prefix P   installs P/bin/quillarn and P/share/man/man1/quillarn.1
#   (cd build && cpack -G DEB)         builds quillarn_<version>_<arch>.deb, with the binary
#                                      stripped, the manual page, packaging/debian/changelog and the
#                                      README gzipped
#                                      and the license as the package's copyright file
#   (cd build && cpack -G RPM)         builds quillarn-<version>-<release>.<arch>.rpm with the same
#                                      binary, byte for byte, and manual page, the license as
#                                      %license in /usr/share/licenses/quillarn, packaging/debian/changelog
#                                      gzipped as %doc and as the package's %changelog, the
#                                      README gzipped as %doc
#   cmake --build build --target source-tarball
#                                      builds build/quillarn-<version>.tar.gz by `git archive`:
#                                      the files of the commit checked out (HEAD) below
#                                      quillarn-<version>/, modes 644 and 755, and nothing else:
#                                      no uncommitted change, build folder or bench/.work
#
# The version of both packages and of the tarball is project(VERSION) alone; .ci/version checks
# that packaging/debian/changelog, the manual page and the README agree with it.
include_guard(GLOBAL)

if(NOT TARGET quillarn)
  message(FATAL_ERROR "cmake/Packaging.cmake needs the quillarn target: include it after "
                      "add_executable(quillarn ...)")
endif()

include(GNUInstallDirs)

set(QUILLARN_MAN_PAGE "${PROJECT_SOURCE_DIR}/man/quillarn.1")
set(QUILLARN_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(QUILLARN_CHANGELOG "${PROJECT_SOURCE_DIR}/packaging/debian/changelog")

# What `cmake --install` puts in place: components "runtime" and "man".
install(TARGETS quillarn RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime)
install(FILES "${QUILLARN_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT man)

# What only the packages get. Both carry, in the component "docs", the manual page, the
# changelog and the README compressed as Debian and Fedora want them (gzip -n leaves out the name and time stamp,
# so the bytes depend on the file alone). The license is the Debian package's
# /usr/share/doc/quillarn/copyright (component "deb") and the RPM's
# /usr/share/licenses/quillarn/LICENSE (component "rpm").
set(QUILLARN_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quillarn")
set(QUILLARN_LICENSE_DIR "${CMAKE_INSTALL_DATAROOTDIR}/licenses/quillarn")
find_program(QUILLARN_GZIP gzip)
if(NOT QUILLARN_GZIP)
  message(STATUS "gzip not found: the packages carry the manual page and changelog uncompressed")
endif()
function(quillarn_package_file file name destination)
  if(NOT QUILLARN_GZIP)
    install(FILES "${file}" DESTINATION "${destination}" RENAME "${name}" COMPONENT docs
            EXCLUDE_FROM_ALL)
    return()
  endif()
  set(gz "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(
    OUTPUT "${gz}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${file}" "${name}"
    COMMAND "${QUILLARN_GZIP}" -9 -n -f "${name}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DEPENDS "${file}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(quillarn-${name}-gz ALL DEPENDS "${gz}")
  install(FILES "${gz}" DESTINATION "${destination}" COMPONENT docs EXCLUDE_FROM_ALL)
endfunction()
quillarn_package_file("${QUILLARN_MAN_PAGE}" quillarn.1 "${CMAKE_INSTALL_MANDIR}/man1")
quillarn_package_file("${QUILLARN_CHANGELOG}" changelog "${QUILLARN_DOC_DIR}")
quillarn_package_file("${PROJECT_SOURCE_DIR}/README.md" README.md "${QUILLARN_DOC_DIR}")
install(FILES "${QUILLARN_LICENSE}" DESTINATION "${QUILLARN_DOC_DIR}" RENAME copyright
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${QUILLARN_LICENSE}" DESTINATION "${QUILLARN_LICENSE_DIR}" COMPONENT rpm
        EXCLUDE_FROM_ALL)

# The target's architecture as Debian and RPM name it, for the Debian package's Architecture field
# and the RPM's Arch tag: the entry of cmake/architectures for what the compiler targets, its
# triplet as -dumpmachine gives it (clang's vendor field, "pc" or "unknown", left out), and not
# the processor's name, which each build system gives its own way (debhelper calls armel and
# armhf alike armv7l). Give CPACK_DEBIAN_PACKAGE_ARCHITECTURE or CPACK_RPM_PACKAGE_ARCHITECTURE
# for any other.
include(${CMAKE_CURRENT_LIST_DIR}/Architectures.cmake)
set(QUILLARN_TARGET_QUERY "${CMAKE_CXX_COMPILER}")
if(CMAKE_CXX_COMPILER_TARGET)
  list(APPEND QUILLARN_TARGET_QUERY "--target=${CMAKE_CXX_COMPILER_TARGET}")
endif()
execute_process(COMMAND ${QUILLARN_TARGET_QUERY} -dumpmachine OUTPUT_VARIABLE QUILLARN_TARGET
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX REPLACE "^([^-]+)-(pc|unknown)-" "\\1-" QUILLARN_TARGET "${QUILLARN_TARGET}")
quillarn_architecture(triplet "${QUILLARN_TARGET}")
# A port has no package: it is given no architecture, and cpack stops (CPACK_PROJECT_CONFIG_FILE).
if(QUILLARN_ARCH_PORT)
  set(QUILLARN_PORT "${QUILLARN_ARCH_DEBIAN}")
else()
  set(QUILLARN_DEB_ARCHITECTURE "${QUILLARN_ARCH_DEBIAN}")
  set(QUILLARN_RPM_ARCHITECTURE "${QUILLARN_ARCH_RPM}")
endif()

# The common fields of the packages. The maintainer, section, priority and description are
# stated once, in packaging/debian/control, where a Debian packager looks for them and from
# which debhelper's package takes them; CPack's Debian package and the RPM read them from there.
set(QUILLARN_CONTROL "${PROJECT_SOURCE_DIR}/packaging/debian/control")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILLARN_CONTROL}")
file(READ "${QUILLARN_CONTROL}" QUILLARN_CONTROL_TEXT)
# A field's value: its first line and its continuation lines (which begin with a blank).
function(quillarn_control_field field output)
  if(NOT QUILLARN_CONTROL_TEXT MATCHES "(^|\n)${field}: ([^\n]*(\n [^\n]*)*)")
    message(FATAL_ERROR "packaging/debian/control has no ${field} field")
  endif()
  set(${output} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()
quillarn_control_field(Maintainer CPACK_PACKAGE_CONTACT)
quillarn_control_field(Section CPACK_DEBIAN_PACKAGE_SECTION)
quillarn_control_field(Priority CPACK_DEBIAN_PACKAGE_PRIORITY)
quillarn_control_field(Description QUILLARN_DESCRIPTION)
# The synopsis is the first line; the long description the rest, each line less its blank, and
# " ." an empty line.
string(FIND "${QUILLARN_DESCRIPTION}" "\n " QUILLARN_SYNOPSIS_END)
string(SUBSTRING "${QUILLARN_DESCRIPTION}" 0 ${QUILLARN_SYNOPSIS_END} CPACK_PACKAGE_DESCRIPTION_SUMMARY)
math(EXPR QUILLARN_LONG_START "${QUILLARN_SYNOPSIS_END} + 2")
string(SUBSTRING "${QUILLARN_DESCRIPTION}" ${QUILLARN_LONG_START} -1 CPACK_PACKAGE_DESCRIPTION)
string(REPLACE "\n ." "\n" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
string(REPLACE "\n " "\n" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillarn)
set(CPACK_PACKAGE_VENDOR "The Quillarn authors")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${QUILLARN_LICENSE}")
# Both packages install under /usr.
set(QUILLARN_PACKAGE_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX "${QUILLARN_PACKAGE_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Each package installs the components runtime, docs and its own (deb or rpm), which
# CPACK_PROJECT_CONFIG_FILE, read when cpack runs, picks by generator.
foreach(package IN ITEMS deb rpm)
  set(QUILLARN_${package}_PROJECTS "")
  foreach(component IN ITEMS runtime docs ${package})
    list(APPEND QUILLARN_${package}_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${component};/")
  endforeach()
endforeach()
set(CPACK_INSTALL_CMAKE_PROJECTS "${QUILLARN_deb_PROJECTS}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake")
file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" @ONLY CONTENT [[
# Read by cpack for each generator: written by cmake/Packaging.cmake.
if(NOT "@QUILLARN_PORT@" STREQUAL "" AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE
   AND NOT CPACK_RPM_PACKAGE_ARCHITECTURE)
  message(FATAL_ERROR "@QUILLARN_PORT@ is a port in cmake/architectures: no package is made for "
                      "it. Set CPACK_DEBIAN_PACKAGE_ARCHITECTURE or CPACK_RPM_PACKAGE_ARCHITECTURE "
                      "to make one all the same.")
endif()
if(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_INSTALL_CMAKE_PROJECTS "@QUILLARN_rpm_PROJECTS@")
  if(NOT CPACK_RPM_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "No RPM architecture for the compiler's target '@QUILLARN_TARGET@' in "
                        "cmake/architectures: set CPACK_RPM_PACKAGE_ARCHITECTURE for the package")
  endif()
endif()
]])

# The Debian package.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  if(QUILLARN_DEB_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUILLARN_DEB_ARCHITECTURE})
  elseif(NOT QUILLARN_PORT)
    message(STATUS "No entry of cmake/architectures for the compiler's target "
                   "'${QUILLARN_TARGET}': set CPACK_DEBIAN_PACKAGE_ARCHITECTURE for the package")
  endif()
endif()

# A static binary (QUILLARN_STATIC) needs no shared library, so the package depends on nothing;
# any other build has its dependencies worked out by dpkg-shlibdeps.
if(QUILLARN_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build's C library is in the target's root (e.g. /usr/aarch64-linux-gnu/lib, and lib64
  # for mips64el's loader), where dpkg-shlibdeps does not look by itself.
  if(CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "")
    foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
      foreach(dir IN ITEMS lib lib64)
        if(IS_DIRECTORY "${root}/${dir}")
          list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${root}/${dir}")
        endif()
      endforeach()
    endforeach()
  endif()
endif()

# The RPM, for Fedora, RHEL and openSUSE. rpmbuild works out its dependencies (automatic
# requires: the C library's sonames and symbol versions, none for a static binary). rpmlint wants
# a capitalised summary, an SPDX license name, a packager, and no standard directory owned by the
# package.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# The synopsis, capitalised as rpmlint wants it.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 QUILLARN_FIRST)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 QUILLARN_REST)
string(TOUPPER "${QUILLARN_FIRST}" QUILLARN_FIRST)
set(CPACK_RPM_PACKAGE_SUMMARY "${QUILLARN_FIRST}${QUILLARN_REST}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Applications/Text)
set(CPACK_RPM_PACKAGE_URL "https://quillarn.invalid/")
# Installed where the files say, as the distributions' own packages are: not relocatable (CPack
# makes every package relocatable unless told, and the RPM generator would then say "Prefix").
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
# CPack has stripped the binary already, as for the Debian package; rpmbuild's own strip steps,
# which would also drop its .comment section, are left out, so both packages hold the same bytes.
string(CONCAT CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${CPACK_PACKAGE_CONTACT}\n"
    "%define __brp_strip %{nil}\n"
    "%define __brp_strip_comment_note %{nil}")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    "${QUILLARN_PACKAGE_PREFIX}/${CMAKE_INSTALL_MANDIR}"
    "${QUILLARN_PACKAGE_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1"
    "${QUILLARN_PACKAGE_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/licenses")
set(CPACK_RPM_USER_FILELIST "%license ${QUILLARN_PACKAGE_PREFIX}/${QUILLARN_LICENSE_DIR}/LICENSE")
# An architecture that RPM distributions do not ship has no RPM name in cmake/architectures:
# cpack -G RPM then stops, where rpmbuild would label the package with this machine's processor.
if(NOT CPACK_RPM_PACKAGE_ARCHITECTURE AND QUILLARN_RPM_ARCHITECTURE)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${QUILLARN_RPM_ARCHITECTURE})
endif()

# The RPM's %changelog is packaging/debian/changelog, a Debian changelog, in RPM's form: each entry
#   * Fri Dec 18 2026 Name <mail> - VERSION-RELEASE
#   - change, as the entry's "  * change" lines, continued on lines indented by two
# with the percent signs doubled, which rpmbuild would otherwise take for macros. Its latest
# entry is the release being built, whose version is project(VERSION).
file(READ "${QUILLARN_CHANGELOG}" QUILLARN_CHANGELOG_TEXT)
string(ASCII 1 QUILLARN_SEMICOLON)
string(REPLACE ";" "${QUILLARN_SEMICOLON}" QUILLARN_CHANGELOG_TEXT "${QUILLARN_CHANGELOG_TEXT}")
string(REPLACE "%" "%%" QUILLARN_CHANGELOG_TEXT "${QUILLARN_CHANGELOG_TEXT}")
string(REPLACE "\n" ";" QUILLARN_CHANGELOG_LINES "${QUILLARN_CHANGELOG_TEXT}")
set(QUILLARN_RPM_CHANGELOG "")
set(QUILLARN_CHANGELOG_VERSION "")
set(QUILLARN_RPM_RELEASE "${CPACK_RPM_PACKAGE_RELEASE}")
if(NOT QUILLARN_RPM_RELEASE)
  set(QUILLARN_RPM_RELEASE 1)
endif()
foreach(line IN LISTS QUILLARN_CHANGELOG_LINES)
  if(line MATCHES "^[a-z0-9][^ ]* \\(([^)]+)\\)")
    set(version "${CMAKE_MATCH_1}")
    if(NOT QUILLARN_CHANGELOG_VERSION)
      set(QUILLARN_CHANGELOG_VERSION "${version}")
    endif()
    set(changes "")
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND changes "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    +(.*)$")
    string(APPEND changes "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.+>)  ([A-Z][a-z][a-z]), 0?([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    if(version STREQUAL QUILLARN_CHANGELOG_VERSION)
      set(release "${QUILLARN_RPM_RELEASE}")
    else()
      set(release 1)
    endif()
    string(APPEND QUILLARN_RPM_CHANGELOG "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} "
                  "${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${version}-${release}\n${changes}\n")
  endif()
endforeach()
string(REPLACE "${QUILLARN_SEMICOLON}" ";" QUILLARN_RPM_CHANGELOG "${QUILLARN_RPM_CHANGELOG}")
if(NOT QUILLARN_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(AUTHOR_WARNING "packaging/debian/changelog's latest entry is for version "
                         "'${QUILLARN_CHANGELOG_VERSION}', not ${PROJECT_VERSION}: give it an entry "
                         "for this release.")
endif()
file(WRITE "${CMAKE_BINARY_DIR}/rpm-changelog" "${QUILLARN_RPM_CHANGELOG}")
set(CPACK_RPM_CHANGELOG_FILE "${CMAKE_BINARY_DIR}/rpm-changelog")

# The source tarball, by `git archive` (see the top of this file).
# It needs git and a clone; without git the target fails saying so.
find_program(QUILLARN_GIT git)
set(QUILLARN_TARBALL "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")
if(QUILLARN_GIT)
  add_custom_target(
    source-tarball
    COMMAND "${QUILLARN_GIT}" -C "${PROJECT_SOURCE_DIR}" -c tar.umask=022 archive --format=tar.gz
            "--prefix=${QUILLARN_TARBALL}/" -o "${CMAKE_BINARY_DIR}/${QUILLARN_TARBALL}.tar.gz" HEAD
    COMMENT "Writing ${QUILLARN_TARBALL}.tar.gz of the commit checked out"
    VERBATIM)
else()
  add_custom_target(
    source-tarball
    COMMAND "${CMAKE_COMMAND}" -E echo
            "source-tarball needs git (Debian's package git) and a clone of the repository: the tarball is git archive of HEAD"
    COMMAND "${CMAKE_COMMAND}" -E false
    VERBATIM)
endif()
# CPack writes a configuration for source packages whatever it is told, which would pack the
# whole source folder, build folders and all: kept where no package_source target finds it.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CMakeFiles/CPackSourceConfig.cmake")

# The variables go into CPack's files as they are, not read again as CMake code.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
