// Benchmark driver for the archive library, run by bench/archive/run next to
// Python's zlib on the same files. Prints "<best seconds> <output bytes>".
//
//   bench_archive inflate STREAM REPS   raw DEFLATE stream
//   bench_archive deflate FILE REPS     deflate_fixed
//   bench_archive crc FILE REPS         CRC-32
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vesk/archive/crc32.h"
#include "vesk/archive/deflate.h"
#include "vesk/archive/inflate.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double best_of(int reps, F&& f) {
  double best = 1e30;
  for (int k = 0; k < reps; ++k) {
    auto t0 = Clock::now();
    f();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_archive inflate|deflate|crc FILE REPS\n");
    return 2;
  }
  const std::string kind = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
  const int reps = std::stoi(argv[3]);
  size_t out_size = 0;
  volatile uint32_t sink = 0;
  double s = 0;
  if (kind == "inflate") {
    s = best_of(reps, [&] { out_size = vesk::inflate(data.data(), data.size()).size(); });
  } else if (kind == "deflate") {
    s = best_of(reps, [&] { out_size = vesk::deflate_fixed(data.data(), data.size()).size(); });
  } else if (kind == "crc") {
    s = best_of(reps, [&] { sink = vesk::crc32(data.data(), data.size()); });
    out_size = 4;
  } else {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 2;
  }
  (void)sink;
  std::printf("%.6f %zu\n", s, out_size);
  return 0;
}
