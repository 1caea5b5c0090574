// One entry's data compressed on the pool in chunks, joined in order, and kept only when it comes out smaller.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <vector>

#include "encoder/bytes.h"
#include "encoder/lzh_encoder.h"
#include "encoder/thread_pool.h"

class ChunkedCompression {
 public:
  // Starts a job per chunk; data must stay where it is, unchanged, until Finish returns. Each chunk adds its size
  // to done, if given, when it is encoded.
  ChunkedCompression(const Bytes& data, const EncoderSettings& settings, ThreadPool& pool,
                     std::atomic<uint64_t>* done = nullptr);
  // Waits for chunks still running, which read the data.
  ~ChunkedCompression();
  ChunkedCompression(const ChunkedCompression&) = delete;
  ChunkedCompression& operator=(const ChunkedCompression&) = delete;

  // True once every chunk is encoded, waiting at most timeout for it.
  bool WaitFor(std::chrono::milliseconds timeout);
  // The compressed stream, or nothing when the data is to be stored: the method is -lh0-, the data is empty, or
  // the stream would be no smaller than the data.
  std::optional<Bytes> Finish();

 private:
  size_t Size;
  std::vector<std::future<BitString>> Chunks;
};

// The method id that the result of Finish calls for.
std::string MethodIdFor(const EncoderSettings& settings, const std::optional<Bytes>& packed);
