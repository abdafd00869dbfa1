// Serving each embedded asset (the host's whole path from request path to the bytes it hands
// over) beside a one-shot brotli decode of the same stream into a buffer of the known size.
// Medians of many runs, each from a fresh buffer. Usage: bench_assets [runs]
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_server.h"
#include "assets/embedded_assets.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double median_ms(int runs, F&& work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// An entry stored as is is compared with one copy of its bytes.
bool decode_once(const pomizell::assets::StoredAsset& entry, size_t served_size) {
  std::unique_ptr<uint8_t[]> out(new uint8_t[served_size]);
  if (entry.as_is) {
    std::copy(entry.stored.begin(), entry.stored.end(), out.get());
    return entry.stored.size() == served_size;
  }
  size_t size = served_size;
  return BrotliDecoderDecompress(entry.stored.size(), entry.stored.data(), &size, out.get()) ==
             BROTLI_DECODER_RESULT_SUCCESS &&
         size == served_size;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
  const auto table = pomizell::assets::embedded_asset_table();
  const std::string policy = "default-src 'self'";
  std::printf("%-28s %10s %10s %12s %12s %7s\n", "asset", "stored", "served", "serving ms",
              "one-shot ms", "ratio");
  double serving_total = 0, decode_total = 0;
  for (const auto& entry : table.entries()) {
    const auto served = pomizell::assets::serve_asset(table, entry.key, policy);
    if (!served || served->key != entry.key) {
      std::fprintf(stderr, "%s is not served\n", entry.key.c_str());
      return 1;
    }
    const size_t size = served->body().size();
    bool ok = true;
    const double serving = median_ms(runs, [&] {
      ok = pomizell::assets::serve_asset(table, entry.key, policy).has_value() && ok;
    });
    const double decode = median_ms(runs, [&] { ok = decode_once(entry, size) && ok; });
    if (!ok) {
      std::fprintf(stderr, "%s did not decode\n", entry.key.c_str());
      return 1;
    }
    serving_total += serving;
    decode_total += decode;
    std::printf("%-28s %10zu %10zu %12.3f %12.3f %6.2fx\n", entry.key.c_str(), entry.stored.size(),
                size, serving, decode, serving / decode);
  }
  std::printf("%-28s %10s %10s %12.3f %12.3f %6.2fx\n", "all", "", "", serving_total, decode_total,
              serving_total / decode_total);
  return 0;
}
