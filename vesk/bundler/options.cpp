// Command-line parsing for veskc: left to right, "-h" ends parsing at once,
// anything not an option is positional (an empty argument too).
#include "vesk/bundler/options.h"

#include <cstdio>

namespace vesk::bundler {

void print_usage() {
  std::fputs(
      "Vesk compiler/bundler v0.4.1\n"
      "Usage: veskc [options] <out-bin-path> <src1> [src2...]\n\n"
      "Options:\n"
      "  -f, --force           Overwrite output binary if it already exists\n"
      "  -e, --entry <file>    Specify entry .vsk file inside the bundle\n"
      "  -r, --runtime <path>  Path to the vesk interpreter binary\n"
      "  -h, --help            Show this help message\n",
      stdout);
}

// Arguments are read left to right, and options may follow positionals. A lone "-" counts as an
// unknown option, while an empty argument is positional. A repeated -e or -r keeps the last value.
ParseResult parse_options(int argc, char** argv) {
  ParseResult r;
  if (argc < 2) {
    r.action = ParseResult::Action::usage;
    return r;
  }
  // The lambda returns a copy of r with the error already set, so each use is written as return
  // fail(...).
  auto fail = [&r](std::string line) {
    r.action = ParseResult::Action::error;
    r.error = std::move(line);
    return r;
  };
  Options& o = r.options;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-h" || a == "--help") {
      r.action = ParseResult::Action::help;
      return r;
    } else if (a == "-f" || a == "--force") {
      o.force = true;
    } else if (a == "-e" || a == "--entry") {
      if (k + 1 >= argc) return fail("Error: " + a + " requires a filename\n");
      // The next argument is taken as the value even if it starts with '-', so "-e -f" sets entry
      // to "-f" and does not turn on force.
      o.entry = argv[++k];
    } else if (a == "-r" || a == "--runtime") {
      if (k + 1 >= argc) return fail("Error: " + a + " requires a path\n");
      o.runtime = argv[++k];
    } else if (!a.empty() && a[0] == '-') {
      return fail("Error: unknown option '" + a + "'\n");
    } else {
      o.positionals.push_back(a);
    }
  }
  // An output path and at least one source are needed. For example, "veskc out" gives usage, which
  // main turns into status 1.
  if (o.positionals.size() < 2) r.action = ParseResult::Action::usage;
  return r;
}

}  // namespace vesk::bundler
