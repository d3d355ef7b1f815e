// Running whole source files: script files from the command line, members
// of the bundled archive and modules loaded with `use`. A byte-order mark
// before a file's first line is dropped; inline code is run as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// A script file from disk; its directory is the module directory while it runs.
void run_file(VM& vm, const std::string& path);
// A member of the bundled archive; "VFS file not found: <path>".
void run_bundled_file(VM& vm, const std::string& path);
// Whether the member has run already (as a file or a module).
bool is_bundled_loaded(const VM& vm, std::string_view path);
// `use`: runs the module once; "module not found: <name>".
void use_module(VM& vm, const std::string& name);

}  // namespace vesk
