# A cross build for i386 (32-bit x86) with Debian's i686-linux-gnu-g++ (package
# g++-i686-linux-gnu); ctest runs the result's tests under qemu-i386 (package qemu-user):
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
quillarn_debian_cross(i686-linux-gnu i686 qemu-i386)
