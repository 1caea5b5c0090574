// The LZH encoder: a method and a level turn data into the compressed stream of one entry, in independent chunks.
#include "encoder/lzh_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "encoder/best_encoder.h"
#include "encoder/block_splitter.h"
#include "encoder/block_writer.h"
#include "encoder/chunk_probe.h"
#include "encoder/lazy_parser.h"

namespace {

constexpr LazyParameters FastParse{4, 32, 0, 0};
constexpr LazyParameters NormalParse{64, 128, 32, 16};
// In a solid archive the window holds other files' bytes from an entry's first byte on, so every chain is long:
// fewer candidates keep the normal level's speed, and the matches into the files before still make it far smaller.
constexpr LazyParameters SolidNormalParse{16, 128, 32, 16};
constexpr size_t FastSplitUnit = 4096;
constexpr size_t NormalSplitUnit = 2048;
constexpr size_t NormalSplitStep = 128;

void WriteBlocks(BitWriter& out, const std::vector<Token>& tokens, const std::vector<size_t>& ends,
                 const MethodLimits& limits) {
  size_t begin = 0;
  for (size_t end : ends) {
    const BlockPlan plan = PlanBlock(CountSymbols(tokens.data() + begin, end - begin), limits);
    WriteBlock(out, plan, tokens.data() + begin, end - begin, limits);
    begin = end;
  }
}

// Literals only, in blocks as large as they may be, each with its own code.
void WriteLiterals(BitWriter& out, const uint8_t* data, size_t start, size_t end, const MethodLimits& limits) {
  std::vector<Token> tokens;
  for (size_t at = start; at < end; at += MaxBlockSymbols) {
    const size_t count = std::min<size_t>(MaxBlockSymbols, end - at);
    tokens.resize(count);
    for (size_t i = 0; i < count; ++i) tokens[i] = LiteralToken(data[at + i]);
    WriteBlock(out, PlanBlock(CountSymbols(tokens.data(), count), limits), tokens.data(), count, limits);
  }
}

}  // namespace

const MethodLimits& LimitsOf(char digit) {
  switch (digit) {
    case '5': return Lh5Limits;
    case '6': return Lh6Limits;
    case '7': return Lh7Limits;
    default: throw std::invalid_argument(std::string("no compressed method -lh") + digit + "-");
  }
}

char ParseMethod(const std::string& text) {
  std::string name = text;
  if (name.size() == 5 && name.front() == '-' && name.back() == '-') name = name.substr(1, 3);
  if (name.size() == 3 && name.compare(0, 2, "lh") == 0 && std::string("0567").find(name[2]) != std::string::npos)
    return name[2];
  throw std::invalid_argument("unknown method '" + text + "' (lh0, lh5, lh6 or lh7)");
}

LzhLevel ParseLevel(const std::string& text) {
  if (text == "fast") return LzhLevel::Fast;
  if (text == "normal") return LzhLevel::Normal;
  if (text == "best") return LzhLevel::Best;
  throw std::invalid_argument("unknown level '" + text + "' (fast, normal or best)");
}

BitString EncodeChunk(const uint8_t* data, size_t start, size_t end, const EncoderSettings& settings) {
  const MethodLimits& limits = LimitsOf(settings.MethodDigit);
  BitWriter out;
  out.Reserve((end - start) / 2);
  if (LooksIncompressible(data, start, end, limits)) {
    WriteLiterals(out, data, start, end, limits);
    return out.Finish();
  }
  if (settings.Level == LzhLevel::Best) {
    const ParsedChunk parsed = ParseBest(data, start, end, limits);
    WriteBlocks(out, parsed.Tokens, parsed.BlockEnds, limits);
    return out.Finish();
  }
  const bool fast = settings.Level == LzhLevel::Fast;
  const std::vector<Token> tokens =
      LazyParse(data, start, end, limits, fast ? FastParse : settings.Solid ? SolidNormalParse : NormalParse);
  WriteBlocks(out, tokens, SplitBlocks(tokens.data(), tokens.size(), fast ? FastSplitUnit : NormalSplitUnit,
                                   fast ? FastSplitUnit : NormalSplitStep), limits);
  return out.Finish();
}
