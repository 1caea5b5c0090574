// Where an output path of the core lands on the host: below the output root every folder on the way is entered
// by itself without following a link, and a link or special file met there is refused; posix/ and windows/
// implement it.
#pragma once
#include <memory>
#include <optional>

#include "platform/host/host_files.h"

namespace host {

// The folder that holds an output path, and the path's last name in it. Below the output root nothing an
// installer names can lead out of the root; the root itself is the user's choice and is followed. Without a root
// the path is the caller's own and is used as it stands (a device such as /dev/null too).
class OutputPlace {
 public:
  explicit OutputPlace(const char* path);
  ~OutputPlace();
  OutputPlace(const OutputPlace&) = delete;
  OutputPlace& operator=(const OutputPlace&) = delete;

  // False when a folder on the way is missing, no folder, or refused.
  bool Reached() const;
  // What is at the last name; nothing when nothing is. Below the root a link or a special file is refused (the
  // refusal hook hears of it) and looks like FileKind::Other.
  std::optional<os::FileStatus> Look() const { return LookAt(true); }
  // The same, reporting nothing: for a caller that only acts on a plain file.
  std::optional<os::FileStatus> LookWithoutRefusing() const { return LookAt(false); }
  // A new file at the last name, for writing. Below the root the name must be free; a caller's own path is
  // truncated. NoFile when it cannot be made.
  FileHandle CreateNew() const;
  // Removes the file at the last name (not a folder).
  bool Remove() const;
  // Opens what is at the last name to read its times and set its attributes: below the root never a link or a
  // special file (refused), and only the one that Look saw. NoFile when it cannot.
  FileHandle OpenPlain() const;
  // A new folder at the last name; false when there is one already (a link or special file met there is refused).
  bool MakeFolder() const;

 private:
  struct Way;  // the system's own hold on the folders on the way
  std::unique_ptr<Way> Held;

  std::optional<os::FileStatus> LookAt(bool refusing) const;
};

}  // namespace host
