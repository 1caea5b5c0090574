// One entry's data compressed on the pool in chunks as it is read, each chunk primed with the window before it,
// and handed back in order.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>

#include "encoder/bytes.h"
#include "encoder/lzh_encoder.h"
#include "encoder/thread_pool.h"

// One chunk's compressed bits with the bytes of input its job held.
struct EncodedChunk {
  BitString Bits;
  uint64_t InputBytes = 0;
};

class ChunkedCompression {
 public:
  // history: the bytes the decoder's window holds before the entry's first byte, the nearest last (none for an
  // entry on its own); only as much as the method's window reaches is kept. Each chunk adds its size to done, if
  // given, when it is encoded.
  ChunkedCompression(const EncoderSettings& settings, ThreadPool& pool, std::atomic<uint64_t>* done = nullptr,
                     const Bytes& history = {});
  // Waits for chunks still running.
  ~ChunkedCompression();
  ChunkedCompression(const ChunkedCompression&) = delete;
  ChunkedCompression& operator=(const ChunkedCompression&) = delete;

  // Appends the entry's next bytes; each chunk that fills goes to the pool at once. The cuts depend on the data's
  // size alone, so the stream is the same for any number of threads and any size of the pieces added.
  void Add(const uint8_t* data, size_t size);
  // Sends what is left to the pool as the last chunk; nothing may be added afterwards.
  void Close();

  // True while a chunk sent to the pool has not been taken.
  bool HasSent() const { return !Sent.empty(); }
  bool Closed() const { return IsClosed; }
  // True once the next chunk sent is encoded, waiting at most timeout for it.
  bool WaitNext(std::chrono::milliseconds timeout) const;
  // The next chunk in order, waiting for it; rethrows what its job threw.
  EncodedChunk TakeNext();
  // Input bytes held: by chunks not yet taken and by the one being filled, history included.
  uint64_t HeldBytes() const { return Held + Filling.size(); }

 private:
  struct SentChunk {
    std::future<BitString> Bits;
    uint64_t InputBytes;
  };
  // Hands the chunk being filled to the pool; unless it is the last, the next one starts with its end as history.
  void Send(bool last);

  EncoderSettings Settings;
  ThreadPool& Pool;
  std::atomic<uint64_t>* Done;
  size_t Reach;            // the most history a chunk's matches use
  Bytes Filling;           // history, then the chunk's bytes so far
  size_t FillingHistory;
  uint64_t Held = 0;
  bool IsClosed = false;
  std::deque<SentChunk> Sent;
};

// Whether a stream of this many bits is smaller than the data it encodes; if not, the data is stored.
inline bool Shrinks(uint64_t bits, uint64_t size) { return (bits + 7) / 8 < size; }

// The method id of an entry compressed with settings, or stored.
std::string MethodIdFor(const EncoderSettings& settings, bool packed);
