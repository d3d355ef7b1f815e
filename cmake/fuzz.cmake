# libFuzzer targets need clang; the main tree is built with g++. When clang is
# present, the main build drives a second tree of the same sources built with
# clang that holds only the fuzz targets, and CTest runs each for a short time.
#
#   suite_fuzz_target(NAME SOURCE LIBS...)   declares a target in the fuzz tree
#   suite_fuzz_test(NAME [SECONDS])          runs it from the main tree

find_program(SUITE_CLANGXX clang++)

function(suite_fuzz_target name source)
  if(SUITE_FUZZ_ONLY)
    add_executable(${name} ${source})
    # Beside its folder's other outputs, where suite_fuzz_test looks for it.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${ARGN})
    add_dependencies(fuzz_all ${name})
  endif()
endfunction()

set(SUITE_FUZZ_BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz)
if(SUITE_FUZZ_ONLY)
  add_custom_target(fuzz_all)
endif()

if(NOT SUITE_FUZZ_ONLY AND SUITE_CLANGXX AND BUILD_TESTING)
  include(ExternalProject)
  string(REPLACE ";" "|" suite_fuzz_components "${SUITE_COMPONENTS}")
  ExternalProject_Add(suite_fuzz
    LIST_SEPARATOR |
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${SUITE_FUZZ_BINARY_DIR}
    CMAKE_ARGS -G Ninja
      -DCMAKE_BUILD_TYPE=Debug
      -DCMAKE_C_COMPILER=clang
      -DCMAKE_CXX_COMPILER=${SUITE_CLANGXX}
      "-DCMAKE_CXX_FLAGS=-O1 -g -fsanitize=fuzzer-no-link,address,undefined"
      "-DCMAKE_C_FLAGS=-O1 -g -fsanitize=fuzzer-no-link,address,undefined"
      -DSUITE_FUZZ_ONLY=ON
      -DBUILD_TESTING=OFF
      "-DSUITE_COMPONENTS=${suite_fuzz_components}"
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target fuzz_all
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF)
endif()

function(suite_fuzz_test name)
  set(seconds 15)
  if(ARGC GREATER 1)
    set(seconds ${ARGV1})
  endif()
  if(TARGET suite_fuzz)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    # Named after the component, as every test is.
    list(GET SUITE_COMPONENT_LABELS 0 component)
    add_test(NAME ${component}.fuzz.${name}
      COMMAND ${SUITE_FUZZ_BINARY_DIR}/${rel}/${name}
        -max_total_time=${seconds} -rss_limit_mb=2048 -timeout=10
        ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    set_tests_properties(${component}.fuzz.${name} PROPERTIES LABELS fuzz)
  endif()
endfunction()
