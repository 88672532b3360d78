# A cross build for arm64 (aarch64) with Debian's aarch64-linux-gnu-g++ (package
# g++-aarch64-linux-gnu); ctest runs the result's tests under qemu-aarch64 (package qemu-user):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
quillarn_debian_cross(aarch64-linux-gnu aarch64 qemu-aarch64)
