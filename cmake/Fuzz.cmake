# Fuzz build (scripts/fuzz): every library compiled for libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that the targets in
# fuzz/ see the readers' own faults. Needs clang. In the normal build the same
# targets are built with a replay main and their committed inputs run as tests.
option(SABLECREST_FUZZ "Build the fuzz targets for libFuzzer (clang, sanitizers)" OFF)
if(SABLECREST_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SABLECREST_FUZZ needs clang (scripts/fuzz sets CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
