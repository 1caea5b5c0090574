// Loads, compresses and hands on the entries of an archive in their order, compressing many at once on the pool.
#include "cli/entry_packer.h"

#include <deque>
#include <memory>

#include "encoder/chunked_compression.h"

namespace {

constexpr auto RedrawWait = std::chrono::milliseconds(200);

struct InFlight {
  LzhEntry Entry;
  std::unique_ptr<ChunkedCompression> Compression;  // none for a directory
};

}  // namespace

void PackEntries(const std::vector<EntrySource>& sources, const EncoderSettings& settings, ThreadPool& pool,
                 ProgressMeter& progress, const std::function<void(const LzhEntry&)>& append, uint64_t readAhead) {
  // The entries live in a deque of pointers, so that their data stays put while chunks read it.
  std::deque<std::unique_ptr<InFlight>> flying;
  uint64_t held = 0;
  size_t next = 0;
  while (next < sources.size() || !flying.empty()) {
    while (next < sources.size() && (flying.empty() || held + sources[next].Size <= readAhead)) {
      auto item = std::make_unique<InFlight>();
      item->Entry = sources[next].Load();
      if (item->Entry.MethodId != "-lhd-")
        item->Compression =
            std::make_unique<ChunkedCompression>(item->Entry.Data, settings, pool, &progress.BytesDone());
      held += item->Entry.Data.size();
      flying.push_back(std::move(item));
      ++next;
    }
    InFlight& front = *flying.front();
    if (front.Compression) {
      while (!front.Compression->WaitFor(RedrawWait)) progress.Draw();
      front.Entry.PackedData = front.Compression->Finish();
      front.Entry.MethodId = MethodIdFor(settings, front.Entry.PackedData);
    }
    append(front.Entry);
    held -= front.Entry.Data.size();
    progress.EntryDone(front.Entry.Data.size(),
                       front.Entry.PackedData ? front.Entry.PackedData->size() : front.Entry.Data.size());
    flying.pop_front();
  }
}
