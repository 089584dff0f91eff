# Every library is built with the fuzzer's coverage hooks and the address
# and undefined-behaviour checks, so that the targets in fuzz/ see inside it;
# any report aborts, which the fuzzer counts as a finding. The JSON reader
# the checks use gets no coverage hooks (coverage_ignore.txt; a change to
# that list takes a clean build of build-fuzz).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VEXLOR_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                    -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage_ignore.txt
                    -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
