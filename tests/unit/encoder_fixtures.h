// Data for the encoder's tests: text-like, repetitive, random, and data whose codes need the full 16 bits.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace encoder_test {

using Bytes = std::vector<uint8_t>;

// A small linear congruential generator, the same on every platform.
class Random {
 public:
  explicit Random(uint32_t seed) : State(seed) {}
  // The high bits: the low bits of such a generator repeat after a short while.
  uint32_t Next() {
    State = State * 1664525u + 1013904223u;
    return State >> 16;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t State;
};

inline Bytes RandomBytes(size_t size, uint32_t seed) {
  Random random(seed);
  Bytes data(size);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random.Next() >> 8);
  return data;
}

// Lines of words drawn with skewed odds from a made-up vocabulary, with numbers: compresses about as text does.
inline Bytes TextLike(size_t size, uint32_t seed) {
  Random random(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string word;
    const uint32_t letters = 2 + random.Below(8);
    for (uint32_t k = 0; k < letters; ++k) word += static_cast<char>('a' + random.Below(26));
    words.push_back(word);
  }
  Bytes data;
  data.reserve(size);
  size_t column = 0;
  while (data.size() < size) {
    // Squaring a uniform draw favours the first words, as natural text favours its common words.
    const uint32_t draw = random.Below(400);
    std::string word = words[draw * draw / 400];
    if (random.Below(16) == 0) word = std::to_string(random.Below(100000));
    column += word.size() + 1;
    data.insert(data.end(), word.begin(), word.end());
    data.push_back(column > 70 ? '\n' : ' ');
    if (column > 70) column = 0;
  }
  data.resize(size);
  return data;
}

// Long runs of one byte, short periods, and a stretch repeated a long way back.
inline Bytes Repetitive(size_t size) {
  Bytes data;
  data.reserve(size);
  const Bytes stretch = TextLike(3000, 7);
  while (data.size() < size) {
    data.insert(data.end(), 5000, 'a');
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<uint8_t>("xyz"[i % 3]));
    data.insert(data.end(), stretch.begin(), stretch.end());
    data.insert(data.end(), 20000, 0);
    for (int i = 0; i < 7000; ++i) data.push_back(static_cast<uint8_t>(i % 7 * 31));
  }
  data.resize(size);
  return data;
}

// Counts that grow by 7/4 from 1: each is more than the sum of all smaller ones, with a margin, so a Huffman code of
// them is a chain as deep as there are counts.
inline std::vector<uint32_t> ChainCounts(size_t n) {
  std::vector<uint32_t> counts;
  double count = 1;
  for (size_t k = 0; k < n; ++k, count *= 1.75) counts.push_back(static_cast<uint32_t>(count + 0.5));
  return counts;
}

// Data whose codes need the full 16 bits, for every parse: without the limit, the rarest match lengths of its blocks
// would get 17 bits and more. Both parts are copies whose lengths, 3 to 20, come in chain counts.
// The first part copies from a kilobyte of random bytes renewed every 7 KB, within every method's reach; a copy never
// ends where an earlier copy of the same bytes ended with the same byte after it, so no match runs longer than its
// copy, and no shorter match lies nearer. The lazy parses, which weigh length against distance, follow it.
// The renewals cut the first part into small blocks for the optimal parse, so the second part copies from anywhere
// in the last 4,000 bytes, with no renewals; where one copy ends and the next begins, the four bytes across the seam
// occur nowhere in the last 64 KB.
inline Bytes LongestCodes() {
  const std::vector<uint32_t> counts = ChainCounts(18);
  Random random(5);
  auto shuffle = [&](auto& items) {
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.Below(static_cast<uint32_t>(i))]);
  };

  std::vector<uint32_t> lengths;
  for (uint32_t k = 0; k < counts.size(); ++k) lengths.insert(lengths.end(), counts[k], 20 - k);
  shuffle(lengths);
  constexpr uint32_t Source = 1024;
  constexpr uint32_t Renew = 7 * 1024;
  Bytes data;
  size_t source = 0;
  std::vector<std::vector<bool>> followed;  // by source position where a copy ended: the bytes that came next
  size_t lastEnd = 0;                       // source position after the last copy; 0 after a renewal
  for (uint32_t length : lengths) {
    if (data.empty() || data.size() - source + length > Renew) {
      source = data.size();
      for (uint32_t i = 0; i < Source; ++i) data.push_back(static_cast<uint8_t>(random.Next() >> 8));
      followed.assign(Source + 1, std::vector<bool>(256, false));
      lastEnd = 0;
    }
    uint32_t from = 0;
    for (int tries = 0; tries < 1000; ++tries) {
      from = random.Below(Source - length);
      const uint8_t first = data[source + from];
      if (lastEnd == 0 || (!followed[lastEnd][first] && first != data[source + lastEnd])) break;
    }
    if (lastEnd != 0) followed[lastEnd][data[source + from]] = true;
    for (uint32_t i = 0; i < length; ++i) data.push_back(data[source + from + i]);
    lastEnd = from + length;
  }

  // The second part: copies from anywhere in the last 4,000 bytes, lengths in chain counts again; where one copy
  // ends and the next begins, the four bytes across the seam occur nowhere in the last 64 KB.
  std::vector<uint32_t> more;
  for (uint32_t k = 0; k < counts.size(); ++k) more.insert(more.end(), counts[k], 20 - k);
  shuffle(more);
  std::map<uint32_t, uint32_t> seen;  // four-byte strings of the last 64 KB, with their counts
  auto key = [&](size_t at) {
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  const size_t start = data.size() > 65536 ? data.size() - 65536 : 0;
  for (size_t at = start; at + 4 <= data.size(); ++at) ++seen[key(at)];
  for (uint32_t length : more) {
    const uint32_t seam = key(data.size() - 4) << 8;
    size_t from = 0;
    for (int tries = 0; tries < 1000; ++tries) {
      from = data.size() - 4000 + random.Below(4000 - length);
      if (seen.count(seam | data[from]) == 0) break;
    }
    for (uint32_t i = 0; i < length; ++i) {
      data.push_back(data[from + i]);
      ++seen[key(data.size() - 4)];
      const size_t old = data.size() - 65536 - 4;
      if (data.size() >= 65536 + 4 && --seen[key(old)] == 0) seen.erase(key(old));
    }
  }
  return data;
}

struct Sample {
  std::string Name;
  Bytes Data;
};

// Text-like data with a stretch of random bytes inside and its start repeated at its end.
inline Bytes Mixed(size_t size) {
  Bytes data = TextLike(size, 11);
  const Bytes noise = RandomBytes(size / 16, 12);
  std::copy(noise.begin(), noise.end(), data.begin() + static_cast<std::ptrdiff_t>(size / 3));
  std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size / 8),
            data.end() - static_cast<std::ptrdiff_t>(size / 8));
  return data;
}

// Several megabytes that every method and level gets through quickly: 6 KB of text-like data over and over, within
// even -lh5-'s reach, with a byte changed in each repeat.
inline Bytes Megabytes(size_t size) {
  const Bytes block = TextLike(6000, 13);
  Random random(14);
  Bytes data;
  data.reserve(size);
  while (data.size() < size) {
    data.insert(data.end(), block.begin(), block.end());
    data[data.size() - 1 - random.Below(6000)] = static_cast<uint8_t>(random.Next());
  }
  data.resize(size);
  return data;
}

// Random stretches of 8 KB, 32 KB and 64 KB, each followed by a copy of its first 3,000 bytes: the only matches lie
// exactly at the edge of each method's window.
inline Bytes WindowEdges() {
  Bytes data;
  uint32_t seed = 20;
  for (size_t window : {8192, 32768, 65536}) {
    const Bytes stretch = RandomBytes(window, seed++);
    data.insert(data.end(), stretch.begin(), stretch.end());
    data.insert(data.end(), stretch.begin(), stretch.begin() + 3000);
  }
  return data;
}

// The cases every method and level must carry: empty, one byte, exactly 65,536 bytes, repetitive, random, the
// longest codes and matches at the window's edge; the caller adds a large file.
inline std::vector<Sample> VariedSamples() {
  return {{"empty", {}},
          {"one", {'!'}},
          {"window", TextLike(65536, 3)},
          {"repetitive", Repetitive(300000)},
          {"random", RandomBytes(100000, 4)},
          {"longest-codes", LongestCodes()},
          {"window-edges", WindowEdges()}};
}

}  // namespace encoder_test
