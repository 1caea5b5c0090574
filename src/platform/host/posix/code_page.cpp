// Code pages through iconv: the host's text is in the locale's charset, UTF-8 where the locale names none.
#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// The C and POSIX locales name ASCII, a part of UTF-8; names beyond it are then UTF-8 as everywhere else today.
std::string ReadHostCharset() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return "UTF-8";
  std::string charset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  if (charset.empty() || charset == "ANSI_X3.4-1968" || charset == "ASCII") return "UTF-8";
  return charset;
}

const std::string& HostCharset() {
  static const std::string charset = ReadHostCharset();
  return charset;
}

// The lead-byte ranges that GetCPInfo gives for the double-byte code pages. iconv knows them only where a character
// is assigned (glibc's CP949 and CP950 leave out the user-defined rows), while the stub splits names as Windows does.
struct LeadByteRange {
  uint32_t CodePage;
  uint8_t First;
  uint8_t Last;
};
constexpr LeadByteRange LeadByteRanges[] = {{932, 0x81, 0x9F}, {932, 0xE0, 0xFC}, {936, 0x81, 0xFE}, {949, 0x81, 0xFE},
                                            {950, 0x81, 0xFE}};

std::string IconvName(uint32_t codePage) { return codePage == CodePageUtf8 ? "UTF-8" : "CP" + std::to_string(codePage); }

// One iconv conversion descriptor, closed on leaving.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : Descriptor(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (IsOpen()) iconv_close(Descriptor);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool IsOpen() const { return Descriptor != reinterpret_cast<iconv_t>(-1); }
  size_t Approximated = 0;

  // Converts as much of input as it can; returns 0 when all of it went, else the errno that stopped it. The
  // input is consumed up to where it stopped. Characters the converter could only approximate are counted. One
  // call with room for the whole output: iconv reports its count of approximations only from a call that ends
  // without error, so a call stopped for room would lose it.
  int Convert(std::string_view& input, std::string& output) {
    const size_t start = output.size();
    const size_t room = 4 * input.size() + 8;  // past any of these conversions' growth, a byte order mark included
    output.resize(start + room);
    char* in = const_cast<char*>(input.data());  // iconv's interface is not const-correct; it only reads
    size_t inLeft = input.size();
    char* out = output.data() + start;
    size_t outLeft = room;
    const size_t result = iconv(Descriptor, &in, &inLeft, &out, &outLeft);
    const int error = result == static_cast<size_t>(-1) ? errno : 0;
    output.resize(start + room - outLeft);
    input.remove_prefix(input.size() - inLeft);
    if (error != 0) {
      iconv(Descriptor, nullptr, nullptr, nullptr, nullptr);
      return error;
    }
    Approximated += result;
    return 0;
  }

 private:
  iconv_t Descriptor;
};

// A name that would come back as another on Windows is as wrong as one that cannot be written at all.
std::optional<std::string> ConvertStrictly(std::string_view input, const std::string& to, const std::string& from) {
  Converter converter(to, from);
  std::string output;
  if (!converter.IsOpen() || converter.Convert(input, output) != 0 || converter.Approximated != 0) return std::nullopt;
  return output;
}

// Converts what it can; what it cannot becomes '?', one for each character, as far as the lead bytes tell.
std::string ConvertLossily(std::string_view input, const std::string& to, const std::string& from, size_t unit,
                           const LeadByteSet& leadBytes) {
  Converter converter(to, from);
  std::string output;
  while (!input.empty()) {
    if (!converter.IsOpen() || converter.Convert(input, output) != 0) {
      output += '?';
      const bool pair = unit == 1 && input.size() >= 2 && leadBytes[static_cast<uint8_t>(input[0])];
      input.remove_prefix(std::min(input.size(), pair ? 2 : unit));
    }
  }
  return output;
}

}  // namespace

std::optional<std::string> HostToCodePage(std::string_view hostText, uint32_t codePage) {
  return ConvertStrictly(hostText, IconvName(codePage), HostCharset());
}

std::string CodePageToHost(std::string_view bytes, uint32_t codePage) {
  return ConvertLossily(bytes, HostCharset(), IconvName(codePage), 1, LeadBytesOf(codePage));
}

std::optional<std::u16string> HostToUtf16(std::string_view hostText) {
  const std::optional<std::string> bytes = ConvertStrictly(hostText, "UTF-16LE", HostCharset());
  if (!bytes) return std::nullopt;
  std::u16string text(bytes->size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<uint8_t>((*bytes)[2 * i]) | static_cast<uint8_t>((*bytes)[2 * i + 1]) << 8);
  return text;
}

std::string Utf16ToHost(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return ConvertLossily(bytes, HostCharset(), "UTF-16LE", 2, LeadByteSet{});
}

LeadByteSet LeadBytesOf(uint32_t codePage) {
  LeadByteSet leadBytes{};
  for (const LeadByteRange& range : LeadByteRanges)
    if (range.CodePage == codePage) std::fill(&leadBytes[range.First], &leadBytes[range.Last] + 1, true);
  return leadBytes;
}
