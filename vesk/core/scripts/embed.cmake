# Writes a C++ file holding the embedded Vesk scripts as byte arrays, so that
# the scripts stay plain .vsk files in the tree.
#   cmake -DOUT=file.cpp -DSCRIPTS="name=path;..." -P embed.cmake
set(body "// Generated from the .vsk files beside embed.cmake; do not edit.\n#include <string_view>\n\nnamespace vesk {\n\n")
foreach(pair IN LISTS SCRIPTS)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "static const char k_${name}[] = {${bytes} 0};\n")
  string(APPEND body "std::string_view ${name}() { return {k_${name}, ${size}}; }\n\n")
endforeach()
string(APPEND body "}  // namespace vesk\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
