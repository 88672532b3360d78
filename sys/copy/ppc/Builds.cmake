# The POWER family: VSX with POWER8's vector instructions, ppc64el's baseline, so that its build
# needs no flag and runs wherever the binary does; and the same compiled for POWER9, where the
# kernel says the processor has ISA 3.0.
quillarn_targets(QUILLARN_TARGETS_VSX
                 "defined(__powerpc64__) && defined(__VSX__) && defined(__POWER8_VECTOR__)")
if(QUILLARN_TARGETS_VSX)
  quillarn_copy(power9 ${CMAKE_CURRENT_LIST_DIR}/Power9.cpp FLAGS -mcpu=power9
                RUNS "(getauxval(AT_HWCAP2) & PPC_FEATURE2_ARCH_3_00) != 0" INCLUDE sys/auxv.h)
  quillarn_copy(vsx ${CMAKE_CURRENT_LIST_DIR}/Vsx.cpp)
endif()
