// The `vesk` program: normal mode (options, inline code, source files, the
// REPL) and bundled mode (an archive appended to this executable is the
// program's read-only file system).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vesk/archive/appended_archive.h"
#include "vesk/archive/source_name.h"
#include "base/sigpipe.h"
#include "base/std_fds.h"
#include "vesk/core/embedded_scripts.h"
#include "vesk/core/vm.h"
#include "vesk/host/handles/stdout_handle.h"
#include "vesk/host/host.h"
#include "vesk/host/modules.h"
#include "vesk/host/system/installed_files.h"

namespace {

using vesk::VM;
namespace fs = std::filesystem;

// The help header and the -v line both print this string.
constexpr const char* kVersion = "0.4.1";

// When is_eval is true, text is code from -e; otherwise it is a file path. The items run in
// command-line order.
struct RunItem {
    bool is_eval;
    std::string text;
};

void out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void err(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stderr); }

// If the status cannot be read, the path counts as absent. want_dir picks between the directory
// test and the regular-file test.
bool doc_path_exists(bool want_dir, const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) return false;
    return want_dir ? fs::is_directory(st) : fs::is_regular_file(st);
}

// The first installed place that holds it, else the system-wide one.
std::string find_doc_path(const std::string& name, bool want_dir) {
    const std::vector<fs::path> places = vesk::installed_places(name);
    // Each place except the last is checked. The last is returned unchecked, so the help text
    // always names a path.
    for (size_t k = 0; k + 1 < places.size(); ++k) {
        const fs::path candidate = places[k].lexically_normal();
        if (doc_path_exists(want_dir, candidate)) return candidate.string();
    }
    return places.back().string();
}

void print_help(const std::string& program) {
    out(std::string("Vesk programming language interpreter v") + kVersion + "\n");
    out("Usage:\n");
    out("  " + program + "                      Start interactive REPL\n");
    out("  " + program + " [options] [files...] Run Vesk source files\n\n");
    out("Options:\n");
    out("  -e, --eval <code>    Evaluate inline Vesk code\n");
    out("  -v, --version        Show version information\n");
    out("  -h, --help           Show this help message\n");
    out("  --                   End interpreter options; remaining args go to hsargs\n");
    out("\nReference manual:\n  " + find_doc_path("vesk_manual.md", false) + "\n");
    out("\nAgentic manual:\n  " + find_doc_path("vesk_agentic_manual.md", false) + "\n");
    out("\nExamples:\n  " + find_doc_path("examples", true) + "\n");
}

// Runs the work with a fresh VM; reports an escaping error after the VM is
// gone, as the exit status 1.
template <class Work>
int run_guarded(Work&& work) {
    // message is declared outside the inner block, so the VM is destroyed before the error is
    // printed.
    std::string message;
    {
        auto vm = std::make_unique<VM>();
        vesk::register_host_words(*vm);
        try {
            work(*vm);
            return 0;
        } catch (const vesk::VeskError& e) {
            message = vesk::format_error(e);
        } catch (const std::exception& e) {
            message = e.what();
        }
    }
    err("Error: " + message + "\n");
    return 1;
}

// _main runs only after every file or eval item has loaded.
void run_entry_word(VM& vm) { vm.eval_source("_main", "<entry>"); }

// In bundled mode no options are parsed: all of argv becomes the script arguments. The archive
// becomes the VFS before the stdlib loads. After that, either the manifest entry runs or every
// bundled source file does.
int run_bundled(int argc, char** argv, std::vector<vesk::ZipEntry> entries) {
    return run_guarded([&](VM& vm) {
        vesk::HostState& host = vesk::host(vm);
        host.vfs.load(std::move(entries));
        host.script_args.assign(argv, argv + argc);
        vm.load_stdlib(vesk::stdlib_source());

        const bool has_manifest = host.vfs.has(".vesk_entry");
        bool ran_sources = false;
        if (has_manifest) {
            std::string entry = host.vfs.read_text(".vesk_entry").value_or("");
            const char* blanks = "\t\n\r ";
            const size_t first = entry.find_first_not_of(blanks);
            // The manifest text is trimmed at both ends. For example, "  main.vsk\n" gives first=2
            // and last=9, so substr(2, 8) yields "main.vsk".
            entry = first == std::string::npos ? "" : entry.substr(first, entry.find_last_not_of(blanks) - first + 1);
            if (entry.empty()) throw vesk::VeskError("empty .vesk_entry manifest in bundled archive");
            vesk::run_bundled_file(vm, entry);
        } else {
            for (const auto& name : host.vfs.source_files()) {
                ran_sources = true;
                // A file that is_bundled_loaded already reports as run is skipped, so it is not
                // run twice.
                if (!vesk::is_bundled_loaded(vm, name)) vesk::run_bundled_file(vm, name);
            }
        }
        if (vm.has_word("_main")) {
            run_entry_word(vm);
        } else if (!has_manifest && !ran_sources) {
            // A program whose sources ran is finished; only an archive
            // without any source starts the REPL.
            vm.eval_source(vesk::repl_source(), "<repl>");
        }
    });
}

// Before any file, options are handled and the first plain argument becomes the first file. After
// that, each argument with a source extension is another file. The first other argument, or "--",
// sends everything that follows to script_args. For example, "vesk a.vsk b.vsk x y" runs a.vsk and
// b.vsk with script_args [vesk, a.vsk, b.vsk, x, y].
int run_normal(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "vesk";
    std::vector<std::string> script_args{program};
    std::vector<RunItem> work;
    bool rest_to_args = false, dashdash_seen = false, file_seen = false;

    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (rest_to_args) {
            script_args.push_back(a);
        } else if (dashdash_seen) {
            // After "--", the next argument is the file only if nothing was queued. So "vesk --
            // p.vsk z" runs p.vsk, but "vesk -e code -- z" only passes z as an argument.
            if (!file_seen && work.empty()) work.push_back({false, a});
            script_args.push_back(a);
            rest_to_args = true;
        } else if (file_seen) {
            if (a == "--") {
                rest_to_args = true;
            } else if (vesk::has_source_extension(a, vesk::LetterCase::Any)) {
                work.push_back({false, a});
                script_args.push_back(a);
            } else {
                script_args.push_back(a);
                rest_to_args = true;
            }
        } else if (a == "-h" || a == "--help") {
            print_help(program);
            return 0;
        } else if (a == "-v" || a == "--version") {
            out(std::string("vesk ") + kVersion + "\n");
            return 0;
        } else if (a == "-e" || a == "--eval") {
            if (k + 1 >= argc) {
                err("Error: " + a + " requires a code argument\n");
                return 1;
            }
            work.push_back({true, argv[++k]});
        } else if (a == "--") {
            dashdash_seen = true;
        } else if (a.size() >= 2 && a[0] == '-') {
            err("Error: unknown option '" + a + "'\n");
            return 1;
        } else {
            work.push_back({false, a});
            script_args.push_back(a);
            file_seen = true;
        }
    }

    return run_guarded([&](VM& vm) {
        vesk::host(vm).script_args = std::move(script_args);
        vm.load_stdlib(vesk::stdlib_source());
        // If there are no files and no -e code, for example "vesk" or "vesk --", the REPL starts.
        if (work.empty()) {
            vm.eval_source(vesk::repl_source(), "<repl>");
            return;
        }
        for (const auto& item : work) {
            if (item.is_eval) {
                vm.eval_source(item.text, "<eval>");
            } else {
                vesk::run_file(vm, item.text);
            }
        }
        if (vm.has_word("_main")) run_entry_word(vm);
    });
}

// Output still buffered at the end (the help text) is checked as well: a
// program whose last output was lost does not end with status 0.
int with_output_flushed(int status) {
    try {
        // Flushing with an empty write surfaces a failed final write. If the reader has gone, the
        // run ends quietly instead.
        vesk::write_flushed(stdout, "", vesk::ReaderGone::end_quietly);
    } catch (const vesk::VeskError& e) {
        // An earlier failure keeps its own status, and no second message is printed.
        if (status != 0) return status;
        err("Error: " + vesk::format_error(e) + "\n");
        return 1;
    }
    return status;
}

int run_program(int argc, char** argv) {
    // If the executable's path cannot be found, bundled mode is never tried. An archive that fails
    // to load ends the run instead of falling back to normal mode.
    const std::string exe = vesk::self_exe_path();
    if (!exe.empty()) {
        std::optional<std::vector<vesk::ZipEntry>> archive;
        try {
            archive = vesk::read_own_archive(exe);
        } catch (const std::exception& e) {
            err(std::string("Error loading bundled archive: ") + e.what() + "\n");
            return 1;
        }
        if (archive) return run_bundled(argc, argv, std::move(*archive));
    }
    return run_normal(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    // These run before anything is written to stdout or stderr.
    base::reserve_standard_fds();
    base::ignore_sigpipe();
    return with_output_flushed(run_program(argc, argv));
}
