// Where an installed Vesk keeps its shared files (manuals, examples, library
// modules), relative to the running program.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace vesk {

// The places of the shared file name, in search order: share/vesk beside the
// program's bin directory, the program's own directory, /usr/share/vesk.
std::vector<std::filesystem::path> installed_places(std::string_view name);

}  // namespace vesk
