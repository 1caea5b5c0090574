// The fast and normal parses: greedy or one-step lazy matching over hash chains.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/lzh_stream.h"

struct LazyParameters {
  uint32_t Depth;        // candidates looked at for one position
  uint32_t Nice;         // a match this long is taken without looking further
  uint32_t Lazy;         // a match shorter than this is held back to see whether the next byte starts a better one
  uint32_t Good;         // after a match this long the next search looks at a quarter of the candidates
};

// Tokens for data[start, end), with data[start - window, start) as earlier bytes that matches may reach.
std::vector<Token> LazyParse(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits,
                             const LazyParameters& parameters);
