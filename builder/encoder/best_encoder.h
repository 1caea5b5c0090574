// The best level: matches found once, then per block an optimal parse iterated with the block's own codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/lzh_stream.h"

// Tokens for data[start, end) and the ends of their blocks, with data[start - window, start) as history.
struct ParsedChunk {
  std::vector<Token> Tokens;
  std::vector<size_t> BlockEnds;
};

ParsedChunk ParseBest(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits);
