// The `veskc` program: copies a Vesk interpreter, appends a ZIP archive of
// the given sources (and the optional .vesk_entry manifest) and writes the
// result as one executable. Each step's first failure ends the run with
// status 1; the helpers decide, this file prints.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "vesk/archive/appended_archive.h"
#include "vesk/bundler/bundle_sources.h"
#include "vesk/bundler/file_bytes.h"
#include "base/sigpipe.h"
#include "base/std_fds.h"
#include "vesk/bundler/options.h"
#include "vesk/bundler/output_file.h"
#include "vesk/bundler/runtime_lookup.h"
#include "vesk/bundler/same_file.h"
#include "vesk/archive/vfs.h"
#include "vesk/archive/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace vesk::bundler;

void out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void err(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stderr); }

int fail(const std::string& line) {
  err(line);
  return 1;
}

// Anything at the path counts; a status that cannot be read does not.
bool output_exists(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  return !ec && fs::exists(st);
}

int bundle(const Options& o) {
  const std::string& out_path = o.positionals[0];
  if (!o.force && output_exists(out_path))
    return fail("File " + out_path + " exists, won't overwrite! (use -f to overwrite)\n");

  const std::optional<std::string> runtime = find_runtime(o.runtime);
  if (!runtime)
    return fail(
        "Error: vesk runtime interpreter binary not found. "
        "Install vesk on PATH, place it alongside veskc, or pass --runtime <path>.\n");

  const ExistingOutput output(out_path);
  if (output.is(*runtime))
    return fail("Error: output file '" + out_path + "' is the same file as the runtime '" + *runtime +
                "'\n");

  try {
    if (vesk::read_appended_archive(*runtime))
      return fail("Error: runtime binary '" + *runtime +
                  "' already contains an appended ZIP archive\n");
  } catch (const std::exception& e) {
    return fail(std::string("Error: ") + e.what() + "\n");
  }

  const std::vector<uint8_t> runtime_bytes = read_file_bytes(*runtime);

  vesk::ZipWriter zip;
  SourceCollector sources(zip, output);
  try {
    for (size_t k = 1; k < o.positionals.size(); ++k) sources.add_source(o.positionals[k]);
  } catch (const std::exception& e) {
    return fail(std::string("Error: ") + e.what() + "\n");
  }

  if (!o.entry.empty()) {
    const std::string entry = vesk::Vfs::normalize(o.entry);
    if (!sources.has(entry))
      return fail("Error: entry file '" + entry + "' was not found among bundled sources\n");
    zip.add_bytes(".vesk_entry", std::vector<uint8_t>(entry.begin(), entry.end()));
  }

  switch (write_bundle(out_path, runtime_bytes, zip.finish())) {
    case WriteResult::cannot_create:
      return fail("Error: cannot create output file: " + out_path + "\n");
    case WriteResult::write_failed:
      return fail("Error: failed writing bundled executable: " + out_path + "\n");
    case WriteResult::ok:
      break;
  }
  out("Executable bundled into " + out_path + "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  base::reserve_standard_fds();
  base::ignore_sigpipe();
  const ParseResult parsed = parse_options(argc, argv);
  switch (parsed.action) {
    case ParseResult::Action::help:
      print_usage();
      return 0;
    case ParseResult::Action::usage:
      print_usage();
      return 1;
    case ParseResult::Action::error:
      return fail(parsed.error);
    case ParseResult::Action::run:
      break;
  }
  // Errors of the shared archive code and of reading files are standard
  // exceptions, reported through their message.
  try {
    return bundle(parsed.options);
  } catch (const std::exception& e) {
    return fail(std::string("Error: ") + e.what() + "\n");
  }
}
