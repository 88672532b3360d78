# What the toolchain files beside this one share: quillarn_debian_cross(TRIPLET PROCESSOR QEMU)
# sets up a cross build with Debian's TRIPLET-gcc and TRIPLET-g++, whose headers and libraries are
# in /usr/TRIPLET, and QEMU (qemu-user) as the emulator that runs the target's programs.
macro(quillarn_debian_cross triplet processor qemu)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
  set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  # -L: where a dynamically linked program finds its loader and the C library.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${triplet})
endmacro()
