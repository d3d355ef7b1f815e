// Command-line driver over the archive library for the interoperability
// test, which compares what it reads and writes with Python and unzip.
//
//   zip_tool read FILE          read_zip over the whole file
//   zip_tool appended FILE      read_appended_archive
//   zip_tool inflate IN OUT     raw DEFLATE stream to bytes
//   zip_tool deflate IN OUT     deflate_fixed
//   zip_tool write OUT [NAME FILE]...
//
// read and appended print "none" or one line per member: name, tab, data in
// hex. Errors go to stderr with status 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "vesk/archive/appended_archive.h"
#include "vesk/archive/deflate.h"
#include "vesk/archive/inflate.h"
#include "vesk/archive/zip_reader.h"
#include "vesk/archive/zip_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void save(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void dump(const std::optional<std::vector<vesk::ZipEntry>>& entries) {
  if (!entries) {
    std::cout << "none\n";
    return;
  }
  static const char* hex = "0123456789abcdef";
  for (const auto& e : *entries) {
    std::string line = e.name + "\t";
    for (uint8_t b : e.data) {
      line += hex[b >> 4];
      line += hex[b & 15];
    }
    std::cout << line << "\n";
  }
}

int run(const std::vector<std::string>& a) {
  if (a.size() == 2 && a[0] == "read") {
    Bytes b = load(a[1]);
    dump(vesk::read_zip(b.data(), b.size()));
  } else if (a.size() == 2 && a[0] == "appended") {
    dump(vesk::read_appended_archive(a[1]));
  } else if (a.size() == 3 && a[0] == "inflate") {
    Bytes b = load(a[1]);
    save(a[2], vesk::inflate(b.data(), b.size()));
  } else if (a.size() == 3 && a[0] == "deflate") {
    Bytes b = load(a[1]);
    save(a[2], vesk::deflate_fixed(b.data(), b.size()));
  } else if (a.size() >= 2 && a.size() % 2 == 0 && a[0] == "write") {
    vesk::ZipWriter w;
    for (size_t k = 2; k < a.size(); k += 2) w.add_bytes(a[k], load(a[k + 1]));
    save(a[1], w.finish());
  } else {
    std::cerr << "usage: zip_tool read|appended FILE | inflate|deflate IN OUT | write OUT [NAME FILE]...\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
    return 1;
  }
}
