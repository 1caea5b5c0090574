// Length-limited Huffman code lengths (package-merge) and the canonical codes the decoder derives from them.
#include "encoder/huffman_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// One item of a package-merge list: a leaf (a symbol's count) or a package of two items of the list below.
struct Item {
  uint64_t Weight;
  bool IsPackage;
};

}  // namespace

// Package-merge: list 1 holds the leaves by weight; list k merges the leaves with the pairs of list k-1. The
// cheapest 2m-2 items of the last list make the optimal code of m symbols, each symbol's length being the number
// of lists in whose chosen prefix its leaf appears. Packages in a chosen prefix are the pairs made of a prefix of
// the list below, so the prefixes can be followed down without keeping what each package holds.
void LimitedCodeLengths(const uint32_t* counts, size_t n, unsigned maxLength, uint8_t* lengths) {
  std::fill(lengths, lengths + n, uint8_t{0});
  std::vector<uint32_t> used;
  for (size_t i = 0; i < n; ++i)
    if (counts[i] != 0) used.push_back(static_cast<uint32_t>(i));
  const size_t m = used.size();
  if (m < 2) return;
  if (maxLength >= 32 || m > (size_t{1} << maxLength)) throw std::invalid_argument("too many symbols for the length");
  // Ties go to the lower symbol, so equal inputs give equal codes on every platform.
  std::stable_sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return counts[a] < counts[b]; });

  std::vector<std::vector<Item>> lists(maxLength);
  for (size_t level = 0; level < maxLength; ++level) {
    std::vector<Item>& list = lists[level];
    list.reserve(2 * m);
    size_t leaf = 0;
    size_t pair = 0;
    const size_t pairs = level == 0 ? 0 : lists[level - 1].size() / 2;
    while (leaf < m || pair < pairs) {
      uint64_t packageWeight = 0;
      if (pair < pairs) packageWeight = lists[level - 1][2 * pair].Weight + lists[level - 1][2 * pair + 1].Weight;
      if (leaf < m && (pair >= pairs || counts[used[leaf]] <= packageWeight)) {
        list.push_back({counts[used[leaf]], false});
        ++leaf;
      } else {
        list.push_back({packageWeight, true});
        ++pair;
      }
    }
  }

  size_t chosen = 2 * m - 2;
  for (size_t level = maxLength; level-- > 0 && chosen > 0;) {
    size_t leaves = 0;
    size_t packages = 0;
    for (size_t i = 0; i < chosen; ++i) {
      if (lists[level][i].IsPackage) {
        ++packages;
      } else {
        ++leaves;
      }
    }
    // The leaves in a prefix are the lightest ones, in the order of used.
    for (size_t i = 0; i < leaves; ++i) ++lengths[used[i]];
    chosen = 2 * packages;
  }
}

void CanonicalCodes(const uint8_t* lengths, size_t n, uint16_t* codes) {
  uint32_t count[17] = {};
  for (size_t i = 0; i < n; ++i) ++count[lengths[i]];
  count[0] = 0;
  uint32_t next[18] = {};
  for (unsigned length = 1; length <= 16; ++length) next[length + 1] = (next[length] + count[length]) << 1;
  for (size_t i = 0; i < n; ++i) {
    codes[i] = 0;
    if (lengths[i] != 0) codes[i] = static_cast<uint16_t>(next[lengths[i]]++);
  }
}
