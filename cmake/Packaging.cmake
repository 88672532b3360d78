# Installation and the Debian package.
#
# Included by the top-level CMakeLists.txt once the `quillarn` executable target exists.
#
#   cmake --install build --prefix P   installs P/bin/quillarn and P/share/man/man1/quillarn.1
#   (cd build && cpack -G DEB)         builds quillarn_<version>_<arch>.deb, with the binary
#                                      stripped, the manual page gzipped and the license as
#                                      the package's copyright file
include_guard(GLOBAL)

if(NOT TARGET quillarn)
  message(FATAL_ERROR "cmake/Packaging.cmake needs the quillarn target: include it after "
                      "add_executable(quillarn ...)")
endif()

include(GNUInstallDirs)

set(QUILLARN_MAN_PAGE "${PROJECT_SOURCE_DIR}/man/quillarn.1")
set(QUILLARN_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

# What `cmake --install` puts in place: components "runtime" and "man".
install(TARGETS quillarn RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime)
install(FILES "${QUILLARN_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT man)

# What only the package gets, in the component "deb": the manual page compressed as Debian
# wants it (gzip -n leaves out the name and time stamp, so the bytes depend on the page alone)
# and the license as /usr/share/doc/quillarn/copyright.
find_program(QUILLARN_GZIP gzip)
if(QUILLARN_GZIP)
  set(QUILLARN_MAN_GZ "${CMAKE_CURRENT_BINARY_DIR}/quillarn.1.gz")
  add_custom_command(
    OUTPUT "${QUILLARN_MAN_GZ}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${QUILLARN_MAN_PAGE}" quillarn.1
    COMMAND "${QUILLARN_GZIP}" -9 -n -f quillarn.1
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DEPENDS "${QUILLARN_MAN_PAGE}"
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(quillarn-man-gz ALL DEPENDS "${QUILLARN_MAN_GZ}")
  install(FILES "${QUILLARN_MAN_GZ}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT deb
          EXCLUDE_FROM_ALL)
  set(QUILLARN_PACKAGE_COMPONENTS runtime deb)
else()
  message(STATUS "gzip not found: the package carries the manual page uncompressed")
  set(QUILLARN_PACKAGE_COMPONENTS runtime man deb)
endif()
install(FILES "${QUILLARN_LICENSE}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/quillarn" RENAME copyright
        COMPONENT deb EXCLUDE_FROM_ALL)

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillarn)
set(CPACK_PACKAGE_VENDOR "The Quillarn authors")
set(CPACK_PACKAGE_CONTACT "Quillarn maintainers <maintainers@quillarn.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
else()
  set(CPACK_PACKAGE_VERSION 0.1.0)
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restore a source text from a listing, exact to the byte")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillarn copies a listing to a source file byte for byte and leaves out every annotation\n"
    "line, a line whose first byte is '@', together with its line end. Nothing else\n"
    "changes: carriage returns, NUL bytes and bytes that are not valid UTF-8 are copied as\n"
    "they are, and a last line without a line feed stays without one.\n"
    "\n"
    "It reads and writes in blocks of 1024 bytes and needs only a few KiB of memory however\n"
    "long a line is. With '-' for either file it works as a filter in a pipeline. It never\n"
    "overwrites the listing it reads, and a listing that cannot be read leaves an existing\n"
    "source alone.")
set(CPACK_RESOURCE_FILE_LICENSE "${QUILLARN_LICENSE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS QUILLARN_PACKAGE_COMPONENTS)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${component};/")
endforeach()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(QUILLARN_DPKG dpkg)
if(QUILLARN_DPKG)
  execute_process(
    COMMAND "${QUILLARN_DPKG}" --print-architecture
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# A binary linked with -static needs no shared library, so the package depends on nothing;
# any other build has its dependencies worked out by dpkg-shlibdeps.
get_target_property(QUILLARN_LINK_OPTIONS quillarn LINK_OPTIONS)
get_target_property(QUILLARN_LINK_FLAGS quillarn LINK_FLAGS)
set(QUILLARN_ALL_LINK_FLAGS
    "${CMAKE_EXE_LINKER_FLAGS} ${QUILLARN_LINK_OPTIONS} ${QUILLARN_LINK_FLAGS}")
if(QUILLARN_ALL_LINK_FLAGS MATCHES "(^|[ ;:>])-static($|[ ;>])")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/")

include(CPack)
