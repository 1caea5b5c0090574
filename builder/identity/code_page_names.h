// The code pages that --codepage names, and the advice given when a name or text does not fit one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A Windows ANSI code page by its number, or utf-8 (also utf8 and 65001, in any case); throws
// std::invalid_argument naming the ones there are.
uint32_t ParseCodePage(const std::string& text);

// "1252", or "utf-8".
std::string CodePageName(uint32_t codePage);

// Why hostText cannot go into an installer of codePage, with the code pages that could hold it:
// "cannot be written in code page 1252; code page 1251 or utf-8 can hold it". Names the problem as well when
// hostText is no valid text at all.
std::string CannotHoldText(std::string_view hostText, uint32_t codePage);
