# cable_add_fuzzer(NAME SOURCE src LIBRARIES lib... SECONDS s MAX_LEN n
#                  CORPUS dir...)
# A libFuzzer target (clang) and its test: it fuzzes for SECONDS with inputs
# of up to MAX_LEN bytes, starting from the inputs in the CORPUS folders; new
# inputs it finds are kept in the build tree (NAME_corpus), and an input that
# fails is written there as NAME-crash-*.
# The libraries it fuzzes need -fsanitize=fuzzer-no-link for coverage.
function(cable_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 fuzz "" "SOURCE;SECONDS;MAX_LEN" "LIBRARIES;CORPUS")
  add_executable(${name} ${fuzz_SOURCE})
  target_link_libraries(${name} PRIVATE cable_warnings ${fuzz_LIBRARIES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${found})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${fuzz_SECONDS} -max_len=${fuzz_MAX_LEN} -timeout=20 -print_final_stats=1
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${found} ${fuzz_CORPUS})
endfunction()
