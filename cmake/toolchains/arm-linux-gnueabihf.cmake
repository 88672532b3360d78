# A cross build for armhf (32-bit ARM, hard float) with Debian's arm-linux-gnueabihf-g++ (package
# g++-arm-linux-gnueabihf); ctest runs the result's tests under qemu-arm (package qemu-user):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
quillarn_debian_cross(arm-linux-gnueabihf arm qemu-arm)
