// Running whole source files: script files from the command line, members of
// the bundled archive, and modules loaded with `use`, each once, found in the
// archive first and then on disk.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/text.h"
#include "base/unique_fd.h"
#include "vesk/archive/source_name.h"
#include "vesk/host/modules.h"
#include "vesk/core/vm.h"
#include "vesk/host/host.h"
#include "vesk/host/system/installed_files.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVfsPrefix = "vfs:";

// Key under which a disk file is recorded as loaded. weakly_canonical resolves symbolic links and
// dot segments, so "lib/../a.vsk" and "a.vsk" give one key; when it fails, the lexically
// normalised path is used instead.
std::string disk_key(const std::string& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::path(path), ec);
    if (ec || canonical.empty()) return fs::path(path).lexically_normal().string();
    return canonical.string();
}

// A bare name such as "main.vsk" has no parent, so "." is returned and later relative lookups
// start from the working directory.
std::string disk_dir(const std::string& path) {
    std::string parent = fs::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// "lib/util.vsk" gives "lib"; a member at the archive root gives "", which resolve_bundled_module
// treats as having no directory to try.
std::string archive_dir(const std::string& member) {
    const size_t slash = member.rfind('/');
    return slash == std::string::npos ? "" : member.substr(0, slash);
}

// The error_code form makes a missing or unreadable path count as not a file instead of throwing;
// directories are not regular files and never match.
bool is_existing_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(p, ec));
}

// Keeps a module directory pushed for exactly as long as its file runs.
class ModuleDirScope {
public:
    // Pushed here, popped in the destructor, so the entry also leaves when evaluation throws;
    // use_module reads back() as the directory of the file now running.
    ModuleDirScope(VM& vm, std::string dir) : dirs_(host(vm).module_dirs) { dirs_.push_back(std::move(dir)); }
    ~ModuleDirScope() { dirs_.pop_back(); }
    ModuleDirScope(const ModuleDirScope&) = delete;
    ModuleDirScope& operator=(const ModuleDirScope&) = delete;

private:
    std::vector<std::string>& dirs_;
};

// Order: an absolute candidate is checked only as given; otherwise the running module's directory
// (skipped when that directory is in the archive), the working directory, each VESK_PATH entry,
// then the installed libs places. The first existing regular file wins.
std::optional<std::string> find_on_disk(const std::string& candidate, const std::string& module_dir,
                                        bool dir_in_archive) {
    const fs::path c(candidate);
    if (c.is_absolute()) return is_existing_file(c) ? std::optional(candidate) : std::nullopt;

    std::vector<fs::path> places;
    if (!module_dir.empty() && !dir_in_archive) places.push_back(fs::path(module_dir) / c);
    places.push_back(c);
    // Entries are split on ':' and empty ones skipped, so "a::b" searches a then b, and a trailing
    // colon adds nothing.
    if (const char* env = std::getenv("VESK_PATH")) {
        std::string_view rest(env);
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            if (!entry.empty()) places.push_back(fs::path(std::string(entry)) / c);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (fs::path& p : installed_places((fs::path("libs") / c).string())) places.push_back(std::move(p));

    for (const auto& p : places) {
        if (is_existing_file(p)) return p.string();
    }
    return std::nullopt;
}

// Runs the text of a whole source file. A byte-order mark that an editor put
// before the first line is no code.
void eval_file_text(VM& vm, std::string_view text, const std::string& name) {
    vm.eval_source(base::without_bom(text), name);
}

}  // namespace

std::string read_text_file(const std::string& path) {
    // A directory opens but cannot be read; both count as not openable.
    base::UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) throw VeskError("cannot open file '" + path + "'");
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0) text.append(buf, n);
    if (std::ferror(file.get())) throw VeskError("cannot open file '" + path + "'");
    return text;
}

// Nothing when no archive is active or the candidate is absolute. Otherwise the running member's
// directory is tried, then the archive root, then libs/: running "app/main.vsk", the candidate
// "util.vsk" tries "app/util.vsk", "util.vsk", "libs/util.vsk".
std::optional<std::string> resolve_bundled_module(const BundledContext& ctx, const std::string& candidate) {
    if (!host(ctx.vm).vfs.active || fs::path(candidate).is_absolute()) return std::nullopt;
    std::vector<std::string> tries;
    if (ctx.in_archive && !ctx.archive_dir.empty()) tries.push_back(Vfs::normalize(ctx.archive_dir + "/" + candidate));
    tries.push_back(Vfs::normalize(candidate));
    tries.push_back(Vfs::normalize("libs/" + candidate));
    for (auto& t : tries) {
        if (host(ctx.vm).vfs.has(t)) return std::move(t);
    }
    return std::nullopt;
}

void run_file(VM& vm, const std::string& path) {
    // Recorded before running, so a `use` of the same file during or after the run finds it
    // loaded; unlike use_module, the key stays even when the run throws.
    host(vm).loaded_modules.insert(disk_key(path));
    ModuleDirScope dir(vm, disk_dir(path));
    const std::string text = read_text_file(path);
    eval_file_text(vm, text, path);
}

// The path is normalised so its key matches the one use_module builds from
// resolve_bundled_module's normalised member.
void run_bundled_file(VM& vm, const std::string& path) {
    HostState& h = host(vm);
    const std::string p = Vfs::normalize(path);
    std::optional<std::string> text = h.vfs.read_text(p);
    if (!text) throw VeskError("VFS file not found: " + path);
    // Inserted only after the read succeeded, so a missing member is not recorded.
    h.loaded_modules.insert(std::string(kVfsPrefix) + p);
    ModuleDirScope dir(vm, std::string(kVfsPrefix) + archive_dir(p));
    eval_file_text(vm, *text, p);
}

bool is_bundled_loaded(const VM& vm, std::string_view path) {
    return host(vm).loaded_modules.count(std::string(kVfsPrefix) + Vfs::normalize(path)) != 0;
}

// Each candidate is looked for in the archive before the disk, and the first hit ends the search.
void use_module(VM& vm, const std::string& name) {
    HostState& h = host(vm);
    std::vector<std::string> candidates{name};
    if (!has_source_extension(name, LetterCase::Exact)) candidates.push_back(name + ".vsk");

    // With no file running (inline code), there is no module directory and no module-relative
    // search.
    const std::string module_dir = h.module_dirs.empty() ? "" : h.module_dirs.back();
    // Archive directories carry the "vfs:" prefix; substr(4) strips it, so "vfs:lib" gives "lib"
    // and "vfs:" gives the root "".
    const bool in_archive = module_dir.size() > 3 && module_dir.compare(0, 4, kVfsPrefix) == 0;
    const BundledContext ctx{vm, in_archive, in_archive ? module_dir.substr(4) : ""};

    for (const auto& c : candidates) {
        if (auto member = resolve_bundled_module(ctx, c)) {
            const std::string key = std::string(kVfsPrefix) + *member;
            // A key already present makes a repeated `use` do nothing. Inserting before evaluation
            // also stops a module that uses itself, directly or through a cycle, from running
            // again.
            if (!h.loaded_modules.insert(key).second) return;
            try {
                std::optional<std::string> text = h.vfs.read_text(*member);
                ModuleDirScope dir(vm, std::string(kVfsPrefix) + archive_dir(*member));
                eval_file_text(vm, text.value_or(""), *member);
            } catch (...) {
                h.loaded_modules.erase(key);
                throw;
            }
            return;
        }
        if (auto path = find_on_disk(c, module_dir, in_archive)) {
            const std::string key = disk_key(*path);
            if (!h.loaded_modules.insert(key).second) return;
            try {
                const std::string text = read_text_file(*path);
                ModuleDirScope dir(vm, disk_dir(*path));
                eval_file_text(vm, text, *path);
            } catch (...) {
                h.loaded_modules.erase(key);
                throw;
            }
            return;
        }
    }
    // Reached only after every candidate missed both the archive and the disk.
    throw VeskError("module not found: " + name);
}

}  // namespace vesk
