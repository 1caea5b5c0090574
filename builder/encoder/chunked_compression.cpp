// One entry's data compressed on the pool in chunks, joined in order, and kept only when it comes out smaller.
#include "encoder/chunked_compression.h"

#include <algorithm>

ChunkedCompression::ChunkedCompression(const Bytes& data, const EncoderSettings& settings, ThreadPool& pool,
                                       std::atomic<uint64_t>* done)
    : Size(data.size()) {
  if (settings.MethodDigit == '0' || data.empty()) {
    if (done != nullptr) *done += data.size();
    return;
  }
  // The cuts depend on the data's size alone, so the stream is the same for any number of threads.
  const size_t chunk = std::max<size_t>(settings.ChunkSize, 1);
  for (size_t start = 0; start < data.size(); start += chunk) {
    const size_t end = std::min(data.size(), start + chunk);
    Chunks.push_back(pool.Submit([&data, start, end, settings, done] {
      BitString bits = EncodeChunk(data.data(), start, end, settings);
      if (done != nullptr) *done += end - start;
      return bits;
    }));
  }
}

ChunkedCompression::~ChunkedCompression() {
  for (const std::future<BitString>& chunk : Chunks)
    if (chunk.valid()) chunk.wait();
}

bool ChunkedCompression::WaitFor(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (const std::future<BitString>& chunk : Chunks)
    if (chunk.wait_until(until) != std::future_status::ready) return false;
  return true;
}

std::optional<Bytes> ChunkedCompression::Finish() {
  if (Chunks.empty()) return std::nullopt;
  BitString stream;
  // Every chunk is collected, so that no job outlives the data it reads even when one of them failed.
  std::vector<BitString> parts;
  std::exception_ptr failure;
  for (std::future<BitString>& chunk : Chunks) {
    try {
      parts.push_back(chunk.get());
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  Chunks.clear();
  if (failure) std::rethrow_exception(failure);
  size_t bytes = 0;
  for (const BitString& part : parts) bytes += part.Data.size();
  if (bytes >= Size + parts.size()) return std::nullopt;  // joined, they lose at most a byte per seam
  stream.Data.reserve(bytes);
  for (const BitString& part : parts) {
    AppendBits(stream, part);
    if (stream.Data.size() >= Size) return std::nullopt;
  }
  return std::move(stream.Data);
}

std::string MethodIdFor(const EncoderSettings& settings, const std::optional<Bytes>& packed) {
  return std::string("-lh") + (packed ? settings.MethodDigit : '0') + "-";
}
