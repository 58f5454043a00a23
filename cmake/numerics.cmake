# The compiler flags that the pictures depend on, for every build and for
# scripts/check-windows-core.sh (`cmake -P cmake/numerics.cmake i686` prints them).
# Where a value is double and where float is part of the result: no contraction into fused
# multiply-adds and never fast-math; on 32-bit x86, SSE2 arithmetic in place of the x87's
# wider registers (x86-64 has it by default).
set(LUMISSA_NUMERIC_FLAGS -ffp-contract=off -fno-fast-math)
set(LUMISSA_NUMERIC_FLAGS_I686 -msse2 -mfpmath=sse ${LUMISSA_NUMERIC_FLAGS})

if(CMAKE_SCRIPT_MODE_FILE)
  if(CMAKE_ARGV3 STREQUAL "i686")
    set(flags ${LUMISSA_NUMERIC_FLAGS_I686})
  else()
    set(flags ${LUMISSA_NUMERIC_FLAGS})
  endif()
  list(JOIN flags " " text)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endif()
