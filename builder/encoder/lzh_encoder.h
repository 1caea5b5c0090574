// The LZH encoder: a method and a level turn data into the compressed stream of one entry, in independent chunks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encoder/bit_writer.h"

enum class LzhLevel { Fast, Normal, Best };

// Input is cut into chunks of this size that are encoded independently, each seeing the window before it, so
// that they can run in parallel and still give the same stream whatever the number of threads.
inline constexpr size_t ChunkBytes = size_t{1} << 20;

struct EncoderSettings {
  char MethodDigit = '7';   // '0' stores; '5', '6', '7' compress
  LzhLevel Level = LzhLevel::Normal;
  size_t ChunkSize = ChunkBytes;
  // Each entry's matches reach into what the entries before it left in the installer's window.
  bool Solid = false;
};

// Parses "lh0", "lh5", "lh6", "lh7" (also written "-lh7-") and "fast", "normal", "best"; throws
// std::invalid_argument otherwise.
char ParseMethod(const std::string& text);
LzhLevel ParseLevel(const std::string& text);

// The compressed bits of data[start, end) (a whole number of blocks), matching back into the window before start.
BitString EncodeChunk(const uint8_t* data, size_t start, size_t end, const EncoderSettings& settings);
