// Joining an entry's name to the destination directory, after expanding a directory macro in the name.
#include "paths/join.h"

#include "common/text.h"
#include "paths/macros.h"
#include "paths/separators.h"

bool HasDrive(const char* path) { return path[0] != 0 && path[1] == ':'; }

void JoinDestination(char* out, uint32_t outCapacity, const char* destinationDir, char* name,
                     uint32_t nameCapacity) {
  ExpandDirectoryMacro(name, nameCapacity, BaseName(name));
  if (HasDrive(name)) {
    CopyText(out, name, outCapacity);
    return;
  }
  if (name[0] == '\\' || name[0] == '/') {
    // A rooted name goes to the root of the destination's drive.
    out[0] = 0;
    if (HasDrive(destinationDir)) CopyText(out, destinationDir, outCapacity < 3 ? outCapacity : 3);
    AppendText(out, name, outCapacity);
    return;
  }
  CopyText(out, destinationDir, outCapacity);
  // A bare drive ("C:") is joined without a separator: the name is then relative to that drive's current
  // directory.
  const bool bareDrive = HasDrive(destinationDir) && destinationDir[2] == 0;
  if (destinationDir[0] != 0 && !bareDrive) AppendSeparator(out, outCapacity);
  AppendText(out, name, outCapacity);
}
