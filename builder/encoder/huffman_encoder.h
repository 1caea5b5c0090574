// Length-limited Huffman code lengths (package-merge) and the canonical codes the decoder derives from them.
#pragma once
#include <cstddef>
#include <cstdint>

// Fills lengths[0..n-1] with code lengths of at most maxLength bits that minimise the sum of count x length
// over the symbols; unused symbols (count 0) get 0. With fewer than two used symbols no code is needed and every
// length is 0. n must not exceed 2^maxLength.
void LimitedCodeLengths(const uint32_t* counts, size_t n, unsigned maxLength, uint8_t* lengths);

// The canonical codes of lengths (at most 16 bits): by increasing length, within one length by increasing
// symbol, the first code all zeros. codes[i] holds the code of symbol i in its low lengths[i] bits.
void CanonicalCodes(const uint8_t* lengths, size_t n, uint16_t* codes);
