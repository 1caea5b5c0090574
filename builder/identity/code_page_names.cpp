// The code pages that --codepage names, and the advice given when a name or text does not fit one.
#include "identity/code_page_names.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/code_page.h"

uint32_t ParseCodePage(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "utf-8" || lower == "utf8") return CodePageUtf8;
  const bool digits = !lower.empty() && lower.size() <= 5 && std::all_of(lower.begin(), lower.end(), [](char c) { return c >= '0' && c <= '9'; });
  const uint32_t number = digits ? static_cast<uint32_t>(std::stoul(lower)) : 0;
  if (!IsInstallerCodePage(number)) {
    std::string known;
    for (uint32_t codePage : AnsiCodePages) known += (known.empty() ? "" : ", ") + std::to_string(codePage);
    throw std::invalid_argument("--codepage takes a Windows ANSI code page (" + known + ") or utf-8, not '" + text + "'");
  }
  return number;
}

std::string CodePageName(uint32_t codePage) { return codePage == CodePageUtf8 ? "utf-8" : std::to_string(codePage); }

std::string CannotHoldText(std::string_view hostText, uint32_t codePage) {
  if (!HostToUtf16(hostText)) return "is no valid text in this system's character set";
  const std::string advice = "cannot be written in code page " + CodePageName(codePage) + "; ";
  for (uint32_t other : AnsiCodePages)
    if (other != codePage && HostToCodePage(hostText, other))
      return advice + "code page " + CodePageName(other) + " or utf-8 can hold it";
  return advice + "utf-8 can hold it";
}
