// The veskc command line: the options, the positional arguments and the
// usage text. Parsing only decides; main prints and exits.
#pragma once

#include <string>
#include <vector>

namespace vesk::bundler {

struct Options {
  bool force = false;
  std::string entry;    // empty: no manifest
  std::string runtime;  // empty: look the interpreter up
  std::vector<std::string> positionals;  // output path, then the sources
};

struct ParseResult {
  enum class Action { run, help, usage, error };
  Action action = Action::run;
  std::string error;  // whole line for Action::error, newline included
  Options options;
};

ParseResult parse_options(int argc, char** argv);

void print_usage();

}  // namespace vesk::bundler
