# The fuzz build (STILLREEL_FUZZ): clang's libFuzzer with AddressSanitizer and
# UBSan. Every object gets libFuzzer's coverage instrumentation; only the fuzz
# targets link libFuzzer itself (stillreel_fuzz_link).
if(NOT STILLREEL_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "STILLREEL_FUZZ needs clang and libFuzzer: use `cmake --preset fuzz`")
endif()
if(STILLREEL_SANITIZE)
  message(FATAL_ERROR "STILLREEL_FUZZ brings its own sanitizers; leave STILLREEL_SANITIZE off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

function(stillreel_fuzz_link target)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()
