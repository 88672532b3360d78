# A cross build for a Debian architecture of cmake/architectures, QUILLARN_ARCH, with Debian's
# cross compiler TRIPLET-gcc and TRIPLET-g++ (package g++-TRIPLET), whose headers and libraries
# are in /usr/TRIPLET; ctest runs the result's tests under the entry's qemu-user program (package
# qemu-user) and processor model. For arm64:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/debian-cross.cmake \
#     -DQUILLARN_ARCH=arm64
include("${CMAKE_CURRENT_LIST_DIR}/../Architectures.cmake")
# The checks that CMake compiles read this file again, in a project of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLARN_ARCH)
list(JOIN QUILLARN_ARCHITECTURES ", " QUILLARN_ARCHITECTURES_TEXT)
if(NOT QUILLARN_ARCH)
  message(FATAL_ERROR "cmake/toolchains/debian-cross.cmake: give the architecture, "
                      "-DQUILLARN_ARCH=NAME, one of ${QUILLARN_ARCHITECTURES_TEXT}")
endif()
quillarn_architecture(debian "${QUILLARN_ARCH}")
if(NOT QUILLARN_ARCH_FOUND)
  message(FATAL_ERROR "QUILLARN_ARCH: '${QUILLARN_ARCH}' is no architecture of "
                      "cmake/architectures, which has ${QUILLARN_ARCHITECTURES_TEXT}")
endif()
set(triplet ${QUILLARN_ARCH_TRIPLET})
set(CMAKE_SYSTEM_NAME Linux)
# The processor as the triplet names it. Nothing in the tree reads it: the copy's builds and the
# packages' architecture are chosen by what the compiler targets.
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${triplet})
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# -L: where a dynamically linked program finds its loader and the C library.
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLARN_ARCH_QEMU} -L /usr/${triplet})
if(QUILLARN_ARCH_CPU)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${QUILLARN_ARCH_CPU})
endif()
unset(triplet)
