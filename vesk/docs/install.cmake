# Install rules of the Vesk distribution: the programs to bin, the manuals
# and examples to share/vesk, where `vesk --help` and the module search
# (share/vesk/libs) look for them relative to the installed program.
# Included from vesk/CMakeLists.txt.

install(TARGETS vesk RUNTIME DESTINATION bin)

install(FILES
  ${CMAKE_CURRENT_LIST_DIR}/vesk_manual.md
  ${CMAKE_CURRENT_LIST_DIR}/vesk_agentic_manual.md
  DESTINATION share/vesk)

install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../examples/
  DESTINATION share/vesk/examples
  FILES_MATCHING PATTERN "*.vsk")

# Installed library modules go here; the directory exists even when empty
# so that users can see where `use` looks.
install(DIRECTORY DESTINATION share/vesk/libs)

# The bundler may be added after this file is included, so its rule waits
# until the including directory has been read completely.
function(vesk_install_bundler)
  if(TARGET veskc)
    install(TARGETS veskc RUNTIME DESTINATION bin)
  endif()
endfunction()
cmake_language(DEFER CALL vesk_install_bundler)
