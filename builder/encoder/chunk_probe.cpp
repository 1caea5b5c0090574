// A quick look at a chunk before it is parsed: data that neither repeats nor skews its byte counts, such as random
// or already compressed data, gains nothing from a search for matches.
#include "encoder/chunk_probe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "encoder/match_finder.h"

namespace {

constexpr size_t Stretch = 65536;
// Random data scores about 7.997 bits a byte over 64 KB; compressed data a little less. Below this the literals'
// own code gains something, and the parse should look.
constexpr double EvenBits = 7.9;
constexpr size_t RepeatsPer = 256;  // at most one position in this many may begin a four-byte repeat

double BitsPerByte(const uint8_t* data, size_t size) {
  std::array<uint32_t, 256> counts{};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  double bits = 0;
  for (uint32_t count : counts)
    if (count != 0) bits -= count * std::log2(static_cast<double>(count) / static_cast<double>(size));
  return bits / static_cast<double>(size);
}

}  // namespace

bool LooksIncompressible(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits) {
  for (size_t at = start; at < end; at += Stretch) {
    if (BitsPerByte(data + at, std::min(Stretch, end - at)) < EvenBits) return false;
  }
  const size_t from = start > limits.WindowSize ? start - limits.WindowSize : 0;
  const unsigned bits = TableBits(end - from, 14);
  std::vector<uint32_t> last(size_t{1} << bits, UINT32_MAX);
  size_t repeats = 0;
  const size_t allowed = (end - start) / RepeatsPer;
  for (size_t pos = from; pos + 4 <= end; ++pos) {
    uint32_t& slot = last[Hash4(data + pos, bits)];
    const uint32_t seen = slot;
    slot = static_cast<uint32_t>(pos);
    if (pos < start || seen == UINT32_MAX || pos - seen > limits.WindowSize) continue;
    if (std::memcmp(data + seen, data + pos, 4) == 0 && ++repeats > allowed) return false;
  }
  return true;
}
