// A quick look at a chunk before it is parsed: data that neither repeats nor skews its byte counts, such as random
// or already compressed data, gains nothing from a search for matches.
#pragma once
#include <cstddef>
#include <cstdint>

#include "encoder/lzh_stream.h"

// True when data[start, end) has almost no four-byte repeats (within the window, looking back before start too)
// and its bytes are spread almost evenly in every 64 KB stretch.
bool LooksIncompressible(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits);
