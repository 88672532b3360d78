# The IBM Z family: the z14 build, compiled for z14's vector instructions and chosen where the
# kernel's hardware capabilities have the vector facility and its first enhancements
# (HWCAP_S390_VXRS and HWCAP_S390_VXRS_EXT; z14 and later).
quillarn_targets(QUILLARN_TARGETS_Z "defined(__s390x__)")
if(QUILLARN_TARGETS_Z)
  quillarn_copy(z14 ${CMAKE_CURRENT_LIST_DIR}/Vector.cpp FLAGS -march=z14 -mzvector
                RUNS "(getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0 && (getauxval(AT_HWCAP) & HWCAP_S390_VXRS_EXT) != 0"
                INCLUDE sys/auxv.h)
endif()
