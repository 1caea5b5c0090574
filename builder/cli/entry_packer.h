// Loads, compresses and hands on the entries of an archive in their order, compressing many at once on the pool.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "cli/progress_meter.h"
#include "encoder/lzh_encoder.h"
#include "encoder/thread_pool.h"
#include "package/lzh_writer.h"

struct EntrySource {
  uint64_t Size;                     // of the data Load will give, to plan how far to read ahead
  std::function<LzhEntry()> Load;    // the entry with its data (MethodId "-lhd-" for a directory)
};

// Calls each Load in order on this thread, compresses file entries' data with settings (storing what does not
// shrink) and calls append with each finished entry in order. Entries are loaded ahead of the one being finished
// while no more than about readAhead bytes are held, and always at least one.
void PackEntries(const std::vector<EntrySource>& sources, const EncoderSettings& settings, ThreadPool& pool,
                 ProgressMeter& progress, const std::function<void(const LzhEntry&)>& append,
                 uint64_t readAhead = uint64_t{256} << 20);
