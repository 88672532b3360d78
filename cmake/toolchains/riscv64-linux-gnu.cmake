# A cross build for riscv64 (64-bit RISC-V) with Debian's riscv64-linux-gnu-g++ (package
# g++-riscv64-linux-gnu); ctest runs the result's tests under qemu-riscv64 (package qemu-user):
#   cmake -S . -B build-riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/riscv64-linux-gnu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
quillarn_debian_cross(riscv64-linux-gnu riscv64 qemu-riscv64)
