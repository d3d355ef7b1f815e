# A small C library for the FFI tests: structures passed and returned by
# value, and callers of callbacks. Include after vesk_core_tests is defined;
# the tests find the library through VESK_FFI_TESTLIB.
add_library(vesk_ffi_testlib SHARED ${CMAKE_CURRENT_LIST_DIR}/../tests/ffi_testlib.c)
if(TARGET vesk_core_tests)
  add_dependencies(vesk_core_tests vesk_ffi_testlib)
  target_compile_definitions(vesk_core_tests PRIVATE
    VESK_FFI_TESTLIB="$<TARGET_FILE:vesk_ffi_testlib>")
endif()
