// Reading source files and finding modules in the bundled archive.
#pragma once

#include <optional>
#include <string>

namespace vesk {

class VM;

// The whole file, bytes unchanged; "cannot open file '<path>'".
std::string read_text_file(const std::string& path);

struct BundledContext {
    VM& vm;
    bool in_archive;          // the current module directory is in the archive
    std::string archive_dir;  // that directory, without its "vfs:" prefix
};

// The normalised member path of the first archive hit for candidate.
std::optional<std::string> resolve_bundled_module(const BundledContext& ctx, const std::string& candidate);

}  // namespace vesk
