# The Arm family: NEON, which every aarch64 processor has; on 32-bit Arm only with the hard-float
# ABI (armhf, not armel), compiled with -mfpu=neon and chosen where the kernel says the processor
# has it.
quillarn_targets(QUILLARN_TARGETS_AARCH64 "defined(__aarch64__)")
quillarn_targets(QUILLARN_TARGETS_ARM_HARD_FLOAT "defined(__arm__) && defined(__ARM_PCS_VFP)")
if(QUILLARN_TARGETS_AARCH64)
  quillarn_copy(neon ${CMAKE_CURRENT_LIST_DIR}/Neon.cpp)
elseif(QUILLARN_TARGETS_ARM_HARD_FLOAT)
  quillarn_copy(neon ${CMAKE_CURRENT_LIST_DIR}/Neon.cpp FLAGS -mfpu=neon
                RUNS "(getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0" INCLUDE sys/auxv.h)
endif()
