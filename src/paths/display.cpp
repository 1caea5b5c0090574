// Shortening an output path for the install dialog's file label.
#include "paths/display.h"

#include <cstring>

#include "paths/separators.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t TitleCapacity = 256;
constexpr char Ellipsis[] = ".../";
constexpr uint32_t EllipsisLength = sizeof Ellipsis - 1;

// The longest front of text of at most limit bytes that ends between characters.
uint32_t WholeCharacters(const char* text, uint32_t limit) {
  const char* end = text;
  while (*end != 0) {
    const char* next = NextCharacter(end);
    if (static_cast<uint32_t>(next - text) > limit) break;
    end = next;
  }
  return static_cast<uint32_t>(end - text);
}

// The platform gives no title for a path that ends with a separator (a directory entry): its last component
// is shown instead, with that separator, so the label still names the directory.
void LastComponent(const char* path, char* title) {
  const char* start = path;
  for (const char* p = path; *p != 0; p = NextCharacter(p))
    if ((*p == '/' || *p == '\\') && p[1] != 0) start = p + 1;
  const uint32_t length = WholeCharacters(start, TitleCapacity - 1);
  std::memcpy(title, start, length);
  title[length] = 0;
}

}  // namespace

void ShortenForDisplay(char* out, const char* path, uint32_t maximum) {
  const size_t pathLength = std::strlen(path);
  if (pathLength < maximum) {
    std::memcpy(out, path, pathLength + 1);
    return;
  }
  char title[TitleCapacity];
  if (!GetFileTitleOf(path, title, TitleCapacity)) LastComponent(path, title);
  const uint32_t titleLength = static_cast<uint32_t>(std::strlen(title));
  // The front keeps maximum - title - 5 bytes, so that front, ".../", title and terminator fill maximum;
  // a DBCS pair that does not fit whole is left out.
  const uint32_t front =
      maximum >= titleLength + EllipsisLength + 1 ? WholeCharacters(path, maximum - titleLength - EllipsisLength - 1)
                                                  : 0;
  std::memcpy(out, path, front);
  std::memcpy(out + front, Ellipsis, EllipsisLength);
  std::memcpy(out + front + EllipsisLength, title, titleLength + 1);
}
