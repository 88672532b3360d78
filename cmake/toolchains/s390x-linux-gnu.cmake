# A cross build for s390x (IBM Z, big-endian) with Debian's s390x-linux-gnu-g++ (package
# g++-s390x-linux-gnu); ctest runs the result's tests under qemu-s390x (package qemu-user):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
quillarn_debian_cross(s390x-linux-gnu s390x qemu-s390x)
