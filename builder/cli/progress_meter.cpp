// The progress line of a long build on a terminal: files done, bytes, ratio and time left, redrawn in place.
#include "cli/progress_meter.h"

#include <cstdio>
#include <string>

namespace {

constexpr auto RedrawEvery = std::chrono::milliseconds(250);

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string Clock(double seconds) {
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

ProgressMeter::ProgressMeter(std::ostream* out, size_t files, uint64_t bytes, std::chrono::milliseconds quiet)
    : Out(out),
      TotalFiles(files),
      TotalBytes(bytes),
      Quiet(quiet),
      Started(std::chrono::steady_clock::now()),
      LastDrawn(Started - RedrawEvery) {}

void ProgressMeter::Show(const PackProgress& progress) {
  if (Out == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - Started < Quiet || now - LastDrawn < RedrawEvery) return;
  LastDrawn = now;
  const uint64_t done = progress.BytesDone;
  const double elapsed = std::chrono::duration<double>(now - Started).count();
  std::string line = "mksfx: " + std::to_string(progress.EntriesDone) + "/" + std::to_string(TotalFiles) + " files, " +
                     Megabytes(done) + "/" + Megabytes(TotalBytes) + " MB";
  if (progress.InputOfDone > 0) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, ", ratio %.1f%%",
                  100.0 * static_cast<double>(progress.StoredOfDone) / progress.InputOfDone);
    line += ratio;
  }
  if (done > 0 && TotalBytes > done) line += ", " + Clock(elapsed * (TotalBytes - done) / done) + " left";
  const size_t shown = line.size();
  if (line.size() < Width) line.append(Width - line.size(), ' ');
  Width = shown;
  *Out << '\r' << line << std::flush;
}

void ProgressMeter::Finish() {
  if (Out == nullptr || Width == 0) return;
  *Out << '\r' << std::string(Width, ' ') << '\r' << std::flush;
  Width = 0;
}
