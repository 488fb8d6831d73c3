# SPDX-License-Identifier: MIT
# Compiler settings for VORN's own targets only; third-party code never sees them.
add_library(vorn_warnings INTERFACE)
target_compile_options(vorn_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
# GCC 12 reports impossible overlaps inside std::string concatenation once
# optimised (a known false positive of its -Wrestrict analysis).
target_compile_options(vorn_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(VORN_WERROR)
  target_compile_options(vorn_warnings INTERFACE -Werror)
endif()

add_library(vorn_sanitizers INTERFACE)
if(VORN_SANITIZE)
  target_compile_options(vorn_sanitizers INTERFACE -fsanitize=${VORN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(vorn_sanitizers INTERFACE -fsanitize=${VORN_SANITIZE})
  # GCC's maybe-uninitialized analysis gives false positives inside the
  # standard library once sanitizer instrumentation is inlined.
  target_compile_options(vorn_sanitizers INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()

# Coverage instrumentation for libFuzzer across all of our code.
if(VORN_FUZZ)
  target_compile_options(vorn_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

# One call gives a target of ours both sets.
function(vorn_target_settings target)
  target_link_libraries(${target} PRIVATE vorn_warnings vorn_sanitizers)
endfunction()

# A product target's files compiled in batches under VORN_UNITY, so that the
# headers they share are compiled once per batch rather than once per file:
# helpers in a file's anonymous namespace therefore need names of their own.
function(vorn_unity_settings target)
  if(VORN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
