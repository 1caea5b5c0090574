// Cuts a token stream into blocks where its statistics change, each within the block size limit.
#include "encoder/block_splitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// n log2 n for every count a block can hold, so that a block's entropy is a sum of lookups.
class EntropyTable {
 public:
  EntropyTable() : Values(MaxBlockSymbols + 1) {
    for (size_t n = 1; n < Values.size(); ++n) Values[n] = static_cast<double>(n) * std::log2(static_cast<double>(n));
  }
  double operator()(uint32_t n) const { return Values[std::min<uint32_t>(n, MaxBlockSymbols)]; }

 private:
  std::vector<double> Values;
};

const EntropyTable& NLogN() {
  static const EntropyTable table;
  return table;
}

// Roughly what a header costs: the fixed fields, the code-length code, and a few bits per listed length.
constexpr double HeaderFixedBits = 16 + 5 + 9 + 5 + 19 * 3.0;
constexpr double BitsPerListedLength = 4.5;
constexpr double BitsPerPositionLength = 3.5;

// Counters: the literal/length symbols, the position symbols, and the number of matches.
constexpr uint32_t FirstPositionCounter = LitLenSymbols;
constexpr uint32_t MatchCounter = LitLenSymbols + MaxPositionSymbols;
constexpr uint32_t Counters = MatchCounter + 1;

// A candidate block's counts with its estimated size, kept up to date as tokens come and go: the entropy of both
// codes (tokens log2 tokens + matches log2 matches - the sum of count log2 count), the extra bits, the header.
class RunningBlock {
 public:
  RunningBlock() : NLogN_(NLogN()) { Counts.fill(0); }

  void Change(uint32_t counter, uint32_t add, uint32_t remove) {
    uint32_t& c = Counts[counter];
    const double before = NLogN_(c);
    const bool wasUsed = c != 0;
    c = c + add - remove;
    const double delta = NLogN_(c) - before;
    if (counter == MatchCounter) {
      Entropy += delta;
      return;
    }
    Entropy -= delta;
    if (wasUsed != (c != 0)) {
      const double listed = counter < FirstPositionCounter ? BitsPerListedLength : BitsPerPositionLength;
      Listed += wasUsed ? -listed : listed;
    }
    if (counter >= FirstPositionCounter + 2)
      ExtraBits += (double(add) - double(remove)) * (counter - FirstPositionCounter - 1);
  }
  void AddToken(Token token) { ChangeToken(token, 1, 0); }
  void RemoveToken(Token token) { ChangeToken(token, 0, 1); }
  double Bits(size_t tokens) const {
    return NLogN_(static_cast<uint32_t>(tokens)) + Entropy + ExtraBits + Listed + HeaderFixedBits;
  }

 private:
  void ChangeToken(Token token, uint32_t add, uint32_t remove) {
    Change(token.Symbol, add, remove);
    if (!IsMatch(token)) return;
    Change(FirstPositionCounter + PositionSymbol(token.Position), add, remove);
    Change(MatchCounter, add, remove);
  }

  const EntropyTable& NLogN_;
  std::array<uint32_t, Counters> Counts;
  double Entropy = 0;
  double ExtraBits = 0;
  double Listed = 0;
};

struct UnitCount {
  uint32_t Counter;
  uint32_t Count;
};

// Each unit's counts, listing only the counters it touches.
std::vector<std::vector<UnitCount>> CountUnits(const Token* tokens, size_t count, size_t unit) {
  const size_t units = (count + unit - 1) / unit;
  std::vector<std::vector<UnitCount>> result(units);
  std::vector<uint32_t> scratch(Counters, 0);
  std::vector<uint32_t> seen;
  for (size_t u = 0; u < units; ++u) {
    seen.clear();
    auto bump = [&](uint32_t counter) {
      if (scratch[counter]++ == 0) seen.push_back(counter);
    };
    for (size_t i = u * unit; i < std::min(count, (u + 1) * unit); ++i) {
      bump(tokens[i].Symbol);
      if (IsMatch(tokens[i])) {
        bump(FirstPositionCounter + PositionSymbol(tokens[i].Position));
        bump(MatchCounter);
      }
    }
    for (uint32_t counter : seen) {
      result[u].push_back({counter, scratch[counter]});
      scratch[counter] = 0;
    }
  }
  return result;
}

// Shortest path over the cuts every unit tokens: best[u] is the least cost of the tokens before cut u, each block
// grown from its end towards its front one unit at a time.
std::vector<size_t> CutAtUnits(const Token* tokens, size_t count, size_t unit) {
  const std::vector<std::vector<UnitCount>> units = CountUnits(tokens, count, unit);
  auto cut = [&](size_t u) { return std::min(count, u * unit); };
  std::vector<double> best(units.size() + 1, std::numeric_limits<double>::infinity());
  std::vector<size_t> from(units.size() + 1, 0);
  best[0] = 0;
  for (size_t u = 1; u <= units.size(); ++u) {
    RunningBlock block;
    for (size_t v = u; v-- > 0;) {
      const size_t size = cut(u) - cut(v);
      if (size > MaxBlockSymbols) break;
      for (const UnitCount& c : units[v]) block.Change(c.Counter, c.Count, 0);
      const double cost = best[v] + block.Bits(size);
      if (cost < best[u]) {
        best[u] = cost;
        from[u] = v;
      }
    }
  }
  std::vector<size_t> ends;
  for (size_t u = units.size(); u > 0; u = from[u]) ends.push_back(cut(u));
  std::reverse(ends.begin(), ends.end());
  return ends;
}

// Moves each cut within a unit either way, in steps of fine tokens, to where its two blocks cost least, or drops it
// where one block costs less than two.
void RefineCuts(const Token* tokens, std::vector<size_t>& ends, size_t unit, size_t fine) {
  for (size_t k = 0; k + 1 < ends.size();) {
    const size_t front = k == 0 ? 0 : ends[k - 1];
    const size_t back = ends[k + 1];
    double bestCost = std::numeric_limits<double>::infinity();
    size_t bestCut = ends[k];
    // Cuts found among whole units are worth their header; one that leaves a block of less than a unit may not be.
    const bool small = ends[k] - front < unit || back - ends[k] < unit;
    if (small && back - front <= MaxBlockSymbols) {
      RunningBlock whole;
      for (size_t i = front; i < back; ++i) whole.AddToken(tokens[i]);
      bestCost = whole.Bits(back - front);
      bestCut = back;  // no cut
    }
    const size_t low = std::max({front + fine, ends[k] > unit ? ends[k] - unit : 0,
                                 back > MaxBlockSymbols ? back - MaxBlockSymbols : 0});
    const size_t high = std::min({back - std::min(back, fine), ends[k] + unit, front + MaxBlockSymbols});
    if (low < high) {
      RunningBlock left;
      RunningBlock right;
      for (size_t i = front; i < low; ++i) left.AddToken(tokens[i]);
      for (size_t i = low; i < back; ++i) right.AddToken(tokens[i]);
      for (size_t at = low;;) {
        const double cost = left.Bits(at - front) + right.Bits(back - at);
        if (cost < bestCost) {
          bestCost = cost;
          bestCut = at;
        }
        const size_t next = std::min(high, at + fine);
        if (next == at) break;
        for (; at < next; ++at) {
          left.AddToken(tokens[at]);
          right.RemoveToken(tokens[at]);
        }
      }
    }
    if (bestCut == back) {
      ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ends[k++] = bestCut;
    }
  }
}

}  // namespace

std::vector<size_t> SplitBlocks(const Token* tokens, size_t count, size_t unit, size_t fine) {
  if (count == 0) return {};
  unit = std::clamp<size_t>(unit, 1, MaxBlockSymbols);
  fine = std::clamp<size_t>(fine, 1, unit);
  std::vector<size_t> ends = CutAtUnits(tokens, count, unit);
  if (fine < unit) RefineCuts(tokens, ends, unit, fine);
  return ends;
}
