// Times one launch of a tiny program through the launcher:
// start, both outputs to their end, exit awaited. With `ballast_mib` the
// caller first touches that much memory, as a studio with a page, decoded
// thumbnails and pools has; a launcher that copies the caller's page tables
// pays for it on every call.
//
// Usage: kestrova-spawn-bench <launches> <ballast_mib> [program]
// Prints one line: ballast, launches, median, p10 and p90 in milliseconds.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/subprocess.h"
#include "runtime/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

double at(std::vector<double> sorted, double q) { return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <launches> <ballast_mib> [program]\n", argv[0]);
    return 2;
  }
  const int launches = std::atoi(argv[1]);
  const std::size_t ballast_mib = std::strtoul(argv[2], nullptr, 10);
  const std::string program = argc > 3 ? argv[3] : "/bin/true";

  const std::size_t ballast_bytes = ballast_mib << 20;
  std::unique_ptr<char[]> ballast(new char[ballast_bytes ? ballast_bytes : 1]);
  std::memset(ballast.get(), 1, ballast_bytes);  // touched, so every page is mapped

  kestrova::Runtime runtime{2, 2};
  std::vector<double> ms;
  for (int i = 0; i < launches; ++i) {
    const auto start = Clock::now();
    const auto run =
        boost::asio::co_spawn(runtime.executor(), kestrova::run_subprocess(program, {}), boost::asio::use_future).get();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (run.start_error || !run.success) {
      std::fprintf(stderr, "launch %d failed: %s\n", i, run.start_error.value_or("exit status").c_str());
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("ballast %4zu MiB  launches %d  median %.3f ms  p10 %.3f ms  p90 %.3f ms\n", ballast_mib, launches,
              at(ms, 0.5), at(ms, 0.1), at(ms, 0.9));
  return ballast.get()[ballast_bytes / 2] == 7;  // keeps the ballast alive to the end
}
