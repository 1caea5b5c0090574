// The progress line of a long build on a terminal: files done, bytes, ratio and time left, redrawn in place.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "package/entry_packer.h"

// The packer's progress callback for a terminal.
class ProgressMeter {
 public:
  // Draws on out, or nowhere when out is null; files and bytes are the totals to come. Nothing shows before quiet
  // has passed, so that short runs print nothing.
  ProgressMeter(std::ostream* out, size_t files, uint64_t bytes,
                std::chrono::milliseconds quiet = std::chrono::milliseconds(1000));
  ~ProgressMeter() { Finish(); }
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Redraws the line with the packer's latest word, at most a few times a second and only once the run has
  // lasted a moment.
  void Show(const PackProgress& progress);
  // Clears the line, if one was drawn.
  void Finish();

 private:
  std::ostream* Out;
  size_t TotalFiles;
  uint64_t TotalBytes;
  std::chrono::milliseconds Quiet;
  std::chrono::steady_clock::time_point Started;
  std::chrono::steady_clock::time_point LastDrawn;
  size_t Width = 0;  // of the line on screen
};
