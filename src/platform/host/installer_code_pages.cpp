// The code pages an installer may be written in.
#include <algorithm>
#include <iterator>

#include "platform/code_page.h"

bool IsInstallerCodePage(uint32_t codePage) {
  return codePage == CodePageUtf8 || std::find(std::begin(AnsiCodePages), std::end(AnsiCodePages), codePage) !=
                                         std::end(AnsiCodePages);
}
