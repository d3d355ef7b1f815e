// Bundled-archive file system. Directories are not stored: one exists when
// some member path lies below it, so is_dir and list_dir walk all paths,
// which is fine for an archive of a program's sources.
#include "vesk/archive/vfs.h"

#include <set>

#include "vesk/archive/source_name.h"

namespace vesk {

// The separators are rewritten in a copy, and the views in kept point into that copy, which lives
// until out is built. For example, "a/./../b/." keeps "a", drops ".", pops "a" at "..", keeps "b"
// and drops the last ".", giving "b".
std::string Vfs::normalize(std::string_view path) {
  std::vector<std::string_view> kept;
  std::string unified(path);
  for (char& c : unified)
    if (c == '\\') c = '/';
  std::string_view rest = unified;
  while (true) {
    size_t cut = rest.find('/');
    std::string_view seg = rest.substr(0, cut);
    if (seg == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!seg.empty() && seg != ".") {
      kept.push_back(seg);
    }
    // When there is no "/", substr takes the rest as the last segment, and the loop stops after
    // handling it.
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  std::string out;
  for (std::string_view seg : kept) {
    if (!out.empty()) out += '/';
    out += seg;
  }
  return out;
}

// The Vfs becomes active even for an empty list. A path repeated after normalizing keeps its first
// place in names, but the last bytes win, and paths that normalize to empty are skipped.
void Vfs::load(std::vector<ZipEntry> entries) {
  active = true;
  files.clear();
  names.clear();
  for (ZipEntry& e : entries) {
    std::string p = normalize(e.name);
    if (p.empty()) continue;
    auto [it, inserted] = files.try_emplace(p);
    if (inserted) names.push_back(p);
    it->second = std::move(e.data);
  }
}

bool Vfs::has(std::string_view path) const {
  if (!active) return false;
  std::string p = normalize(path);
  return !p.empty() && files.count(p) != 0;
}

bool Vfs::is_dir(std::string_view path) const {
  if (!active) return false;
  std::string p = normalize(path);
  // The root is a directory whenever the Vfs is loaded, even with no members.
  if (p.empty()) return true;
  // Adding "/" makes only whole segments match, so "ap" does not match "app/x". The size check
  // makes a match need something below the directory.
  p += '/';
  for (const auto& [s, bytes] : files)
    if (s.size() > p.size() && s.compare(0, p.size(), p) == 0) return true;
  return false;
}

std::optional<std::vector<uint8_t>> Vfs::read(std::string_view path) const {
  if (!active) return std::nullopt;
  auto it = files.find(normalize(path));
  if (it == files.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Vfs::read_text(std::string_view path) const {
  auto it = active ? files.find(normalize(path)) : files.end();
  if (it == files.end()) return std::nullopt;
  return std::string(it->second.begin(), it->second.end());
}

std::vector<std::string> Vfs::source_files() const {
  std::vector<std::string> out;
  if (!active) return out;
  for (const std::string& s : names)
    if (has_source_extension(s, LetterCase::Any)) out.push_back(s);
  return out;
}

std::vector<std::string> Vfs::list_dir(std::string_view path) const {
  if (!active) return {};
  std::string d = normalize(path);
  // For the root the prefix is empty, so every member path counts.
  std::string prefix = d.empty() ? std::string() : d + "/";
  std::set<std::string> found;
  for (const auto& [s, bytes] : files) {
    std::string_view rest = s;
    if (!prefix.empty()) {
      if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0) continue;
      rest.remove_prefix(prefix.size());
    }
    // The first segment below the prefix is a file or a subdirectory name; the set removes
    // duplicates and sorts by byte value.
    found.emplace(rest.substr(0, rest.find('/')));
  }
  return {found.begin(), found.end()};
}

}  // namespace vesk
