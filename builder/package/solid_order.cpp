// The order of a solid archive's entries: every folder first, then the files with similar ones side by side.
#include "package/solid_order.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace {

std::string_view ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
}

}  // namespace

std::vector<SourceItem> SolidOrder(std::vector<SourceItem> items) {
  std::stable_partition(items.begin(), items.end(), [](const SourceItem& item) { return item.IsDirectory; });
  const auto files = std::find_if(items.begin(), items.end(), [](const SourceItem& item) { return !item.IsDirectory; });
  // Larger first among files of one name: an entry reaches a byte its predecessor left at an offset only from that
  // offset on in itself (the window holds 64 KB behind the entry's start), so what a smaller file shares with a
  // larger one, usually at the same or an earlier place, stays in reach.
  std::stable_sort(files, items.end(), [](const SourceItem& a, const SourceItem& b) {
    return std::forward_as_tuple(ExtensionOf(a.FileName), a.FileName, b.Size, a.DirName) <
           std::forward_as_tuple(ExtensionOf(b.FileName), b.FileName, a.Size, b.DirName);
  });
  return items;
}
