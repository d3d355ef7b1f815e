# The archive code of the host runtime: ZIP reader and writer, inflate,
# deflate, CRC-32, the appended-archive locator and the bundled-archive file
# system. Self-contained: no compression library.

add_library(vesk_archive STATIC
  ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zip_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appended_archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zip_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs.cpp)
target_include_directories(vesk_archive PUBLIC ${CMAKE_CURRENT_LIST_DIR})

suite_fuzz_target(fuzz_read_zip ${CMAKE_CURRENT_LIST_DIR}/fuzz/read_zip_fuzz.cpp vesk_archive)
suite_fuzz_target(fuzz_inflate ${CMAKE_CURRENT_LIST_DIR}/fuzz/inflate_fuzz.cpp vesk_archive)
suite_fuzz_target(fuzz_deflate_roundtrip
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/deflate_roundtrip_fuzz.cpp vesk_archive)

if(NOT SUITE_FUZZ_ONLY)
  # Speed comparison with zlib; run by bench/archive/run, never by CTest.
  add_executable(bench_archive ${CMAKE_SOURCE_DIR}/bench/archive/bench_archive.cpp)
  target_link_libraries(bench_archive PRIVATE vesk_archive)
endif()

if(BUILD_TESTING AND NOT SUITE_FUZZ_ONLY)
  add_executable(vesk_archive_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/crc32_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/inflate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/zip_reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/appended_archive_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/deflate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/zip_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/vfs_test.cpp)
  target_link_libraries(vesk_archive_tests PRIVATE vesk_archive GTest::gtest_main)
  gtest_discover_tests(vesk_archive_tests DISCOVERY_TIMEOUT 60)

  # Interoperability with Python's zipfile and zlib and with unzip: the
  # driver exposes the library on the command line, the script is the peer.
  add_executable(zip_tool ${CMAKE_CURRENT_LIST_DIR}/tests/zip_tool.cpp)
  target_link_libraries(zip_tool PRIVATE vesk_archive)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    add_test(NAME archive.interop
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tests/interop_test.py
        $<TARGET_FILE:zip_tool>)
  endif()
endif()

suite_fuzz_test(fuzz_read_zip 10)
suite_fuzz_test(fuzz_inflate 10)
suite_fuzz_test(fuzz_deflate_roundtrip 10)
