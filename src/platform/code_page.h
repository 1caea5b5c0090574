// Text between the host's own encoding and the Windows code pages an installer is written in, through the system's
// converter (iconv on POSIX; MultiByteToWideChar and WideCharToMultiByte on Windows). Host tools only.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr uint32_t CodePageUtf8 = 65001;
inline constexpr uint32_t DefaultCodePage = 1252;
// The Windows ANSI code pages; with UTF-8 they are the code pages an installer may be written in. The single-byte
// ones come first, so that advice names the narrowest code page that holds a text.
inline constexpr uint32_t AnsiCodePages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874, 932, 936, 949, 950};

bool IsInstallerCodePage(uint32_t codePage);

// Host text in the code page; nothing when it holds a character the code page lacks (or is no valid host text).
std::optional<std::string> HostToCodePage(std::string_view hostText, uint32_t codePage);
// Bytes of the code page as host text; a byte that begins no character of the code page becomes '?'.
std::string CodePageToHost(std::string_view bytes, uint32_t codePage);
// Host text as UTF-16; nothing when it is no valid host text.
std::optional<std::u16string> HostToUtf16(std::string_view hostText);
// UTF-16 as host text; a unit that is no character of it, or that the host cannot show, becomes '?'.
std::string Utf16ToHost(std::u16string_view text);

// The bytes that begin a two-byte character in the code page, as Windows' IsDBCSLeadByteEx reports them: none in
// the single-byte code pages and in UTF-8.
using LeadByteSet = std::array<bool, 256>;
LeadByteSet LeadBytesOf(uint32_t codePage);
