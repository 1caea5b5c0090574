// Version information (VS_VERSIONINFO): the strings Explorer and scanners show, and the fixed version numbers.
#include "identity/version_info.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/text.h"
#include "format/format.h"
#include "platform/code_page.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t FixedSignature = 0xFEEF04BD;
constexpr uint32_t FixedStructureVersion = 0x00010000;
constexpr uint32_t FixedFlagsMask = 0x3F;
constexpr uint32_t FixedOsWindowsNt32 = 0x00040004;  // VOS_NT_WINDOWS32
constexpr uint32_t FixedTypeApplication = 1;          // VFT_APP
constexpr size_t FixedInfoSize = 52;
constexpr size_t NodeHeaderSize = 6;
constexpr uint16_t BinaryNode = 0;
constexpr uint16_t TextNode = 1;
constexpr uint16_t LanguageUsEnglish = 0x0409;
constexpr uint16_t CodePageUtf16 = 1200;
constexpr char16_t StringTableKey[] = u"040904B0";  // the language and code page above, in hex

size_t AlignTo4(size_t value) { return (value + 3) & ~size_t{3}; }

Bytes Utf16Bytes(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// One node of the block: its header, its key, its value and its children, each begun on a 4-byte boundary.
Bytes Node(std::u16string_view key, uint16_t type, const Bytes& value, uint16_t valueLength,
           const std::vector<Bytes>& children = {}) {
  Bytes out(NodeHeaderSize);
  const Bytes keyBytes = Utf16Bytes(std::u16string(key) + u'\0');
  out.insert(out.end(), keyBytes.begin(), keyBytes.end());
  out.resize(AlignTo4(out.size()));
  out.insert(out.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    out.resize(AlignTo4(out.size()));
    out.insert(out.end(), child.begin(), child.end());
  }
  if (out.size() > UINT16_MAX) throw std::invalid_argument("the version information is longer than 65,535 bytes");
  WriteU16(out.data(), static_cast<uint16_t>(out.size()));
  WriteU16(out.data() + 2, valueLength);
  WriteU16(out.data() + 4, type);
  return out;
}

Bytes FixedInfo(const VersionInfo& info) {
  const uint32_t fields[] = {FixedSignature,
                             FixedStructureVersion,
                             static_cast<uint32_t>(info.FileVersion >> 32),
                             static_cast<uint32_t>(info.FileVersion),
                             static_cast<uint32_t>(info.ProductVersion >> 32),
                             static_cast<uint32_t>(info.ProductVersion),
                             FixedFlagsMask,
                             0,
                             FixedOsWindowsNt32,
                             FixedTypeApplication,
                             0,
                             0,
                             0};
  Bytes out(FixedInfoSize);
  for (size_t i = 0; i < std::size(fields); ++i) WriteU32(out.data() + 4 * i, fields[i]);
  return out;
}

// "1.2.3.4", "1.2" ...: one to four parts of 0 to 65535, missing ones 0.
std::optional<uint64_t> ParseVersionNumbers(std::string_view text) {
  uint64_t version = 0;
  int parts = 0;
  size_t start = 0;
  while (parts < 4) {
    const size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, dot - start);
    if (part.empty() || part.size() > 5 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    const uint64_t value = std::stoul(std::string(part));
    if (value > UINT16_MAX) return std::nullopt;
    version |= value << (16 * (3 - parts++));
    if (dot == text.size()) return version;
    start = dot + 1;
  }
  return std::nullopt;
}

// A node read back: where its value and its children lie inside the block.
struct NodeView {
  std::u16string Key;
  size_t ValueBytes;
  size_t ValueStart;
  size_t ChildrenStart;
  size_t End;
};

[[noreturn]] void Damaged(const std::string& what) { throw std::runtime_error("damaged version information: " + what); }

NodeView ReadNode(std::span<const uint8_t> data, size_t at, size_t end, bool binary) {
  if (at + NodeHeaderSize > end) Damaged("a node is cut short");
  const size_t length = ReadU16(data.data() + at);
  if (length < NodeHeaderSize || at + length > end) Damaged("a node's length reaches beyond its parent");
  NodeView node{{}, 0, 0, 0, at + length};
  size_t cursor = at + NodeHeaderSize;
  for (;; cursor += 2) {
    if (cursor + 2 > node.End) Damaged("a key without its end");
    const char16_t c = static_cast<char16_t>(ReadU16(data.data() + cursor));
    if (c == 0) break;
    node.Key += c;
  }
  // Some compilers count a text value in bytes rather than characters: a value is cut at its node's end.
  const size_t valueLength = ReadU16(data.data() + at + 2);
  node.ValueStart = std::min(AlignTo4(cursor + 2), node.End);
  node.ValueBytes = std::min(binary ? valueLength : 2 * valueLength, node.End - node.ValueStart);
  node.ChildrenStart = std::min(AlignTo4(node.ValueStart + node.ValueBytes), node.End);
  return node;
}

// Calls visit for each child node of parent.
template <typename Visit>
void ForEachChild(std::span<const uint8_t> data, const NodeView& parent, bool binary, Visit visit) {
  for (size_t at = parent.ChildrenStart; at + NodeHeaderSize <= parent.End;) {
    const NodeView child = ReadNode(data, at, parent.End, binary);
    visit(child);
    at = AlignTo4(child.End);
  }
}

}  // namespace

VersionString ParseVersionArgument(const std::string& argument) {
  const size_t equals = argument.find('=');
  const std::string key = argument.substr(0, equals);
  std::string known;
  for (const char* name : VersionKeys)
    if (key.size() == std::string_view(name).size() &&
        EqualsIgnoringCase(key.c_str(), name, static_cast<uint32_t>(key.size())))
      known = name;
  if (equals == std::string::npos || known.empty())
    throw std::invalid_argument("--version-info takes KEY=VALUE with a KEY of ProductName, ProductVersion, "
                                "FileVersion, CompanyName, FileDescription, LegalCopyright, OriginalFilename, "
                                "InternalName or Comments, not '" + argument + "'");
  const std::string value = argument.substr(equals + 1);
  if ((known == "FileVersion" || known == "ProductVersion") && !ParseVersionNumbers(value))
    throw std::invalid_argument("--version-info " + known + " takes one to four numbers from 0 to 65535 joined by "
                                "dots, such as 1.2.3.4, not '" + value + "'");
  const std::optional<std::u16string> text = HostToUtf16(value);
  if (!text) throw std::invalid_argument("--version-info " + known + ": the value is no valid text in this system's character set");
  return {known, *text};
}

VersionInfo MakeVersionInfo(const std::vector<VersionString>& strings) {
  VersionInfo info;
  std::optional<uint64_t> file, product;
  for (const VersionString& entry : strings) {
    for (const VersionString& earlier : info.Strings)
      if (earlier.Key == entry.Key) throw std::invalid_argument("--version-info " + entry.Key + " is given twice");
    info.Strings.push_back(entry);
    const std::string ascii(entry.Value.begin(), entry.Value.end());  // versions are digits and dots
    if (entry.Key == "FileVersion") file = ParseVersionNumbers(ascii);
    if (entry.Key == "ProductVersion") product = ParseVersionNumbers(ascii);
  }
  info.FileVersion = file.value_or(product.value_or(0));
  info.ProductVersion = product.value_or(file.value_or(0));
  return info;
}

std::vector<uint8_t> EncodeVersionInfo(const VersionInfo& info) {
  std::vector<Bytes> strings;
  for (const VersionString& entry : info.Strings) {
    const std::u16string value = entry.Value + u'\0';
    if (value.size() > UINT16_MAX) throw std::invalid_argument("--version-info " + entry.Key + " is too long");
    strings.push_back(Node(std::u16string(entry.Key.begin(), entry.Key.end()), TextNode, Utf16Bytes(value),
                           static_cast<uint16_t>(value.size())));
  }
  Bytes translation(4);
  WriteU16(translation.data(), LanguageUsEnglish);
  WriteU16(translation.data() + 2, CodePageUtf16);
  const Bytes stringFileInfo = Node(u"StringFileInfo", TextNode, {}, 0, {Node(StringTableKey, TextNode, {}, 0, strings)});
  const Bytes varFileInfo =
      Node(u"VarFileInfo", TextNode, {}, 0, {Node(u"Translation", BinaryNode, translation, 4)});
  return Node(u"VS_VERSION_INFO", BinaryNode, FixedInfo(info), FixedInfoSize, {stringFileInfo, varFileInfo});
}

VersionInfo DecodeVersionInfo(std::span<const uint8_t> data) {
  VersionInfo info;
  const NodeView root = ReadNode(data, 0, data.size(), true);
  if (root.Key != u"VS_VERSION_INFO") Damaged("no VS_VERSION_INFO at its start");
  if (root.ValueBytes >= FixedInfoSize && ReadU32(data.data() + root.ValueStart) == FixedSignature) {
    const uint8_t* fixed = data.data() + root.ValueStart;
    info.FileVersion = uint64_t{ReadU32(fixed + 8)} << 32 | ReadU32(fixed + 12);
    info.ProductVersion = uint64_t{ReadU32(fixed + 16)} << 32 | ReadU32(fixed + 20);
  }
  bool tableRead = false;
  ForEachChild(data, root, false, [&](const NodeView& block) {
    if (block.Key != u"StringFileInfo") return;
    ForEachChild(data, block, false, [&](const NodeView& table) {
      if (tableRead) return;
      tableRead = true;
      ForEachChild(data, table, false, [&](const NodeView& entry) {
        std::u16string value;
        for (size_t i = 0; i + 1 < entry.ValueBytes; i += 2)
          value += static_cast<char16_t>(ReadU16(data.data() + entry.ValueStart + i));
        while (!value.empty() && value.back() == 0) value.pop_back();
        info.Strings.push_back({Utf16ToHost(entry.Key), value});
      });
    });
  });
  return info;
}

std::string DottedVersion(uint64_t version) {
  return std::to_string(version >> 48) + "." + std::to_string((version >> 32) & 0xFFFF) + "." +
         std::to_string((version >> 16) & 0xFFFF) + "." + std::to_string(version & 0xFFFF);
}
