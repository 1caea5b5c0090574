// The progress line of a long build on a terminal: files done, bytes, ratio and time left, redrawn in place.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>

class ProgressMeter {
 public:
  // Draws on out, or nowhere when out is null; files and bytes are the totals to come. Nothing shows before quiet
  // has passed, so that short runs print nothing.
  ProgressMeter(std::ostream* out, size_t files, uint64_t bytes,
                std::chrono::milliseconds quiet = std::chrono::milliseconds(1000));
  ~ProgressMeter() { Finish(); }
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Input bytes encoded so far; the encoding jobs add to it from any thread.
  std::atomic<uint64_t>& BytesDone() { return Bytes; }
  void EntryDone(uint64_t inputBytes, uint64_t storedBytes);
  // Redraws the line, at most a few times a second and only once the run has lasted a moment.
  void Draw();
  // Clears the line, if one was drawn.
  void Finish();

 private:
  std::ostream* Out;
  size_t TotalFiles;
  uint64_t TotalBytes;
  size_t FilesDone = 0;
  uint64_t InputOfDone = 0;
  uint64_t StoredOfDone = 0;
  std::atomic<uint64_t> Bytes{0};
  std::chrono::milliseconds Quiet;
  std::chrono::steady_clock::time_point Started;
  std::chrono::steady_clock::time_point LastDrawn;
  size_t Width = 0;  // of the line on screen
};
