// Code pages through the system's own converters, MultiByteToWideChar and WideCharToMultiByte: host text is UTF-8.
#include "platform/code_page.h"

#include <windows.h>

#include <algorithm>

namespace {

// The text decoded strictly: nothing when a byte sequence is no character of the code page.
std::optional<std::wstring> Decode(std::string_view bytes, uint32_t codePage) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
  return wide;
}

// The text encoded strictly: nothing when a character has no exact counterpart in the code page. A best fit
// ("ā" as "a") would give Windows another name, as wrong as one that cannot be written at all.
std::optional<std::string> Encode(std::wstring_view text, uint32_t codePage) {
  if (text.empty()) return std::string();
  const bool utf8 = codePage == CP_UTF8;
  // UTF-8 takes neither the flag nor the used-default report; every valid character fits it.
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* reportDefault = utf8 ? nullptr : &usedDefault;
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, reportDefault);
  if (length == 0 || usedDefault) return std::nullopt;
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), length, nullptr, reportDefault);
  if (usedDefault) return std::nullopt;
  return bytes;
}

constexpr size_t LongestCharacter = 4;  // bytes, in UTF-8

}  // namespace

std::optional<std::string> HostToCodePage(std::string_view hostText, uint32_t codePage) {
  const std::optional<std::wstring> wide = Decode(hostText, CP_UTF8);
  if (!wide) return std::nullopt;
  return Encode(*wide, codePage);
}

// Character by character where the whole will not convert: the shortest run of bytes that is one character, else
// '?' for the byte (with its trail byte, where the lead bytes say it has one).
std::string CodePageToHost(std::string_view bytes, uint32_t codePage) {
  if (const std::optional<std::wstring> wide = Decode(bytes, codePage)) return *Encode(*wide, CP_UTF8);
  const LeadByteSet leadBytes = LeadBytesOf(codePage);
  std::string host;
  while (!bytes.empty()) {
    std::optional<std::wstring> character;
    size_t length = 1;
    for (; length <= std::min(LongestCharacter, bytes.size()) && !character; ++length)
      character = Decode(bytes.substr(0, length), codePage);
    if (character) {
      host += Encode(*character, CP_UTF8).value_or("?");
      bytes.remove_prefix(length - 1);
      continue;
    }
    host += '?';
    const bool pair = bytes.size() >= 2 && leadBytes[static_cast<uint8_t>(bytes[0])];
    bytes.remove_prefix(pair ? 2 : 1);
  }
  return host;
}

std::optional<std::u16string> HostToUtf16(std::string_view hostText) {
  const std::optional<std::wstring> wide = Decode(hostText, CP_UTF8);
  if (!wide) return std::nullopt;
  return std::u16string(wide->begin(), wide->end());
}

// A unit that is no character (half of a surrogate pair, alone) becomes '?'.
std::string Utf16ToHost(std::u16string_view text) {
  const std::wstring wide(text.begin(), text.end());
  if (const std::optional<std::string> host = Encode(wide, CP_UTF8)) return *host;
  std::string host;
  for (size_t i = 0; i < wide.size();) {
    const size_t length = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]) ? 2 : 1;
    host += Encode(std::wstring_view(wide).substr(i, length), CP_UTF8).value_or("?");
    i += length;
  }
  return host;
}

LeadByteSet LeadBytesOf(uint32_t codePage) {
  LeadByteSet leadBytes{};
  CPINFO info{};
  if (codePage == CodePageUtf8 || !GetCPInfo(codePage, &info)) return leadBytes;
  for (size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
    std::fill(&leadBytes[info.LeadByte[i]], &leadBytes[info.LeadByte[i + 1]] + 1, true);
  return leadBytes;
}
