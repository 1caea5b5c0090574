// One entry's data compressed on the pool in chunks as it is read, each chunk primed with the window before it,
// and handed back in order.
#include "encoder/chunked_compression.h"

#include <algorithm>

#include "encoder/lzh_stream.h"

ChunkedCompression::ChunkedCompression(const EncoderSettings& settings, ThreadPool& pool,
                                       std::atomic<uint64_t>* done, const Bytes& history)
    : Settings(settings), Pool(pool), Done(done), Reach(LimitsOf(settings.MethodDigit).WindowSize) {
  Settings.ChunkSize = std::max<size_t>(Settings.ChunkSize, 1);
  const size_t kept = std::min(history.size(), Reach);
  Filling.assign(history.end() - static_cast<std::ptrdiff_t>(kept), history.end());
  FillingHistory = kept;
}

ChunkedCompression::~ChunkedCompression() {
  for (const SentChunk& chunk : Sent)
    if (chunk.Bits.valid()) chunk.Bits.wait();
}

void ChunkedCompression::Add(const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t room = Settings.ChunkSize - (Filling.size() - FillingHistory);
    const size_t piece = std::min(room, size);
    // Exactly what this piece needs: many small entries may be held at once, each in its own buffer.
    if (Filling.capacity() < Filling.size() + piece) Filling.reserve(Filling.size() + piece);
    Filling.insert(Filling.end(), data, data + piece);
    data += piece;
    size -= piece;
    if (piece == room) Send(false);
  }
}

void ChunkedCompression::Close() {
  if (!IsClosed && Filling.size() > FillingHistory) Send(true);
  IsClosed = true;
  Bytes().swap(Filling);
}

void ChunkedCompression::Send(bool last) {
  // The next chunk's history is the end of this one's input.
  const size_t kept = last ? 0 : std::min(Filling.size(), Reach);
  Bytes next(Filling.end() - static_cast<std::ptrdiff_t>(kept), Filling.end());
  const uint64_t inputBytes = Filling.size();
  Held += inputBytes;
  Sent.push_back({Pool.Submit([input = std::move(Filling), start = FillingHistory, settings = Settings,
                               done = Done]() mutable {
                    BitString bits = EncodeChunk(input.data(), start, input.size(), settings);
                    if (done != nullptr) *done += input.size() - start;
                    Bytes().swap(input);  // free the input now, not when the pool drops the job
                    return bits;
                  }),
                  inputBytes});
  Filling = std::move(next);
  FillingHistory = kept;
}

bool ChunkedCompression::WaitNext(std::chrono::milliseconds timeout) const {
  return Sent.empty() || Sent.front().Bits.wait_for(timeout) == std::future_status::ready;
}

EncodedChunk ChunkedCompression::TakeNext() {
  SentChunk chunk = std::move(Sent.front());
  Sent.pop_front();
  Held -= chunk.InputBytes;
  return {chunk.Bits.get(), chunk.InputBytes};
}

std::string MethodIdFor(const EncoderSettings& settings, bool packed) {
  return std::string("-lh") + (packed ? settings.MethodDigit : '0') + "-";
}
