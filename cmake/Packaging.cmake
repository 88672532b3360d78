# Installation and the Debian package.
#
# Included by the top-level CMakeLists.txt once the `quillarn` executable target exists.
#
#   cmake --install build --prefix P   installs P/bin/quillarn and P/share/man/man1/quillarn.1
#   (cd build && cpack -G DEB)         builds quillarn_<version>_<arch>.deb, with the binary
#                                      stripped, the manual page and cmake/changelog gzipped
#                                      and the license as the package's copyright file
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

# What only the package gets, in the component "deb": the manual page and the changelog
# compressed as Debian wants them (gzip -n leaves out the name and time stamp, so the bytes depend
# on the file alone), and the license as /usr/share/doc/quillarn/copyright.
set(QUILLARN_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quillarn")
find_program(QUILLARN_GZIP gzip)
if(NOT QUILLARN_GZIP)
  message(STATUS "gzip not found: the package carries the manual page and changelog uncompressed")
endif()
function(quillarn_package_file file name destination)
  if(NOT QUILLARN_GZIP)
    install(FILES "${file}" DESTINATION "${destination}" RENAME "${name}" COMPONENT deb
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
  install(FILES "${gz}" DESTINATION "${destination}" COMPONENT deb EXCLUDE_FROM_ALL)
endfunction()
quillarn_package_file("${QUILLARN_MAN_PAGE}" quillarn.1 "${CMAKE_INSTALL_MANDIR}/man1")
quillarn_package_file("${PROJECT_SOURCE_DIR}/cmake/changelog" changelog "${QUILLARN_DOC_DIR}")
install(FILES "${QUILLARN_LICENSE}" DESTINATION "${QUILLARN_DOC_DIR}" RENAME copyright
        COMPONENT deb EXCLUDE_FROM_ALL)
set(QUILLARN_PACKAGE_COMPONENTS runtime deb)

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
# Lines of at most 79 columns: lintian's width for the description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillarn copies a listing to a source file byte for byte and leaves out every\n"
    "annotation line, a line whose first byte is '@', together with its line end.\n"
    "Nothing else changes: carriage returns, NUL bytes and bytes that are not valid\n"
    "UTF-8 are copied as they are, and a last line without a line feed stays\n"
    "without one.\n"
    "\n"
    "It reads and writes in blocks of 1024 bytes and needs about half a MiB of\n"
    "memory however long a line is. With '-' for either file it works as a filter\n"
    "in a pipeline. It never overwrites the listing it reads, and a listing that\n"
    "cannot be opened leaves an existing source alone.")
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
# The Architecture field is the target's: Debian's name for CMAKE_SYSTEM_PROCESSOR, which a
# toolchain file sets; give CPACK_DEBIAN_PACKAGE_ARCHITECTURE for any other.
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" QUILLARN_PROCESSOR)
  if(QUILLARN_PROCESSOR MATCHES "^(x86_64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  elseif(QUILLARN_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(QUILLARN_PROCESSOR MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  elseif(QUILLARN_PROCESSOR MATCHES "^i[3-6]86$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  elseif(QUILLARN_PROCESSOR MATCHES "^(s390x|riscv64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUILLARN_PROCESSOR})
  elseif(QUILLARN_PROCESSOR MATCHES "^(ppc64le|powerpc64le)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ppc64el)
  else()
    message(STATUS "No Debian architecture known for processor '${CMAKE_SYSTEM_PROCESSOR}': "
                   "set CPACK_DEBIAN_PACKAGE_ARCHITECTURE for the package")
  endif()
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
  # A cross build's C library is in the target's root (e.g. /usr/aarch64-linux-gnu/lib), where
  # dpkg-shlibdeps does not look by itself.
  if(CMAKE_CROSSCOMPILING)
    list(TRANSFORM CMAKE_FIND_ROOT_PATH APPEND /lib OUTPUT_VARIABLE
         CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
  endif()
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/")

include(CPack)
