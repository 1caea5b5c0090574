// Icon files (.ico) and the icon group resources made of them: every image, PNG-compressed ones included.
#include "identity/icon_file.h"

#include <algorithm>
#include <stdexcept>

#include "format/format.h"
#include "identity/resources.h"

namespace {

constexpr size_t DirectoryHeaderSize = 6;
constexpr size_t FileEntrySize = 16;
constexpr size_t GroupEntrySize = 14;
constexpr uint16_t TypeIcon = 1;
constexpr uint16_t TypeCursor = 2;
constexpr uint8_t PngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t PngHeaderEnd = 24;  // signature, the IHDR chunk's length and type, its width and height
constexpr size_t DibHeaderMinimum = 40;
constexpr uint32_t DibUncompressed = 0;  // BI_RGB
constexpr uint16_t DibBitCounts[] = {1, 4, 8, 16, 24, 32};

[[noreturn]] void Refuse(const std::string& what) { throw std::runtime_error(what); }

uint32_t ReadBigU32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint32_t DirectorySize(uint8_t stored) { return stored == 0 ? 256 : stored; }

// A PNG image: its header must say the size the directory gives (256 there stands for 256 and more).
void CheckPng(const IconImage& image, const std::string& name) {
  const uint8_t* p = image.Data.data();
  if (image.Data.size() < PngHeaderEnd || ReadBigU32(p + 8) != 13 || !std::equal(p + 12, p + 16, "IHDR"))
    Refuse(name + " is a damaged PNG");
  const uint32_t width = ReadBigU32(p + 16);
  const uint32_t height = ReadBigU32(p + 20);
  const bool fits = (image.Width == 256 ? width >= 256 : width == image.Width) &&
                    (image.Height == 256 ? height >= 256 : height == image.Height);
  if (!fits)
    Refuse(name + " is a " + std::to_string(width) + "x" + std::to_string(height) + " PNG where the directory says " +
           std::to_string(image.Width) + "x" + std::to_string(image.Height));
}

// A bitmap image: a BITMAPINFOHEADER, the palette, the colour rows and the mask rows, of twice the icon's height.
void CheckBitmap(IconImage& image, const std::string& name) {
  const uint8_t* p = image.Data.data();
  const size_t size = image.Data.size();
  if (size < DibHeaderMinimum || ReadU32(p) < DibHeaderMinimum || ReadU32(p) > size)
    Refuse(name + " is neither a PNG nor a bitmap");
  const uint32_t headerSize = ReadU32(p);
  const uint32_t width = ReadU32(p + 4);
  const uint32_t height = ReadU32(p + 8);
  const uint16_t planes = ReadU16(p + 12);
  const uint16_t bitCount = ReadU16(p + 14);
  const uint32_t compression = ReadU32(p + 16);
  const uint32_t coloursUsed = ReadU32(p + 32);
  if (width != image.Width || height != 2 * image.Height)
    Refuse(name + "'s bitmap is " + std::to_string(width) + "x" + std::to_string(height / 2) +
           " where the directory says " + std::to_string(image.Width) + "x" + std::to_string(image.Height));
  if (planes != 1 || std::find(std::begin(DibBitCounts), std::end(DibBitCounts), bitCount) == std::end(DibBitCounts) ||
      compression != DibUncompressed)
    Refuse(name + " is a bitmap of a kind icons do not use");
  const uint64_t paletteEntries = bitCount > 8 ? 0 : coloursUsed != 0 ? coloursUsed : uint64_t{1} << bitCount;
  if (paletteEntries > (uint64_t{1} << std::min<uint16_t>(bitCount, 8))) Refuse(name + " has too large a palette");
  const uint64_t colourRow = (uint64_t{width} * bitCount + 31) / 32 * 4;
  const uint64_t maskRow = (uint64_t{width} + 31) / 32 * 4;
  if (headerSize + paletteEntries * 4 + (colourRow + maskRow) * image.Height > size) Refuse(name + " is cut short");
  if (image.Planes == 0) image.Planes = planes;
  if (image.BitCount == 0) image.BitCount = bitCount;
}

}  // namespace

std::vector<IconImage> ReadIconFile(std::span<const uint8_t> file) {
  const uint8_t* p = file.data();
  if (file.size() < DirectoryHeaderSize || ReadU16(p) != 0 || (ReadU16(p + 2) != TypeIcon && ReadU16(p + 2) != TypeCursor))
    Refuse("not an icon file");
  if (ReadU16(p + 2) == TypeCursor) Refuse("a cursor file, not an icon");
  const size_t count = ReadU16(p + 4);
  if (count == 0) Refuse("the icon file holds no image");
  const size_t dataStart = DirectoryHeaderSize + count * FileEntrySize;
  if (dataStart > file.size()) Refuse("the icon file's directory is cut short");
  std::vector<IconImage> images;
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = p + DirectoryHeaderSize + i * FileEntrySize;
    const std::string name = "image " + std::to_string(i + 1) + " of " + std::to_string(count);
    const uint32_t size = ReadU32(entry + 8);
    const uint32_t offset = ReadU32(entry + 12);
    if (size == 0 || offset < dataStart || uint64_t{offset} + size > file.size())
      Refuse(name + " lies outside the file");
    total += size;
    if (total > MaxResourceBytes) Refuse("the images take more than " + std::to_string(MaxResourceBytes >> 20) + " MiB");
    IconImage image{DirectorySize(entry[0]), DirectorySize(entry[1]), entry[2], ReadU16(entry + 4), ReadU16(entry + 6),
                    false, std::vector<uint8_t>(p + offset, p + offset + size)};
    image.IsPng = size >= sizeof PngSignature && std::equal(std::begin(PngSignature), std::end(PngSignature), p + offset);
    if (image.IsPng) {
      CheckPng(image, name);
      if (image.Planes == 0) image.Planes = 1;
      if (image.BitCount == 0) image.BitCount = 32;
    } else {
      CheckBitmap(image, name);
    }
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<uint8_t> EncodeIconGroup(const std::vector<IconImage>& images, uint16_t firstId) {
  std::vector<uint8_t> group(DirectoryHeaderSize + images.size() * GroupEntrySize);
  WriteU16(group.data() + 2, TypeIcon);
  WriteU16(group.data() + 4, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    uint8_t* entry = group.data() + DirectoryHeaderSize + i * GroupEntrySize;
    entry[0] = static_cast<uint8_t>(image.Width >= 256 ? 0 : image.Width);
    entry[1] = static_cast<uint8_t>(image.Height >= 256 ? 0 : image.Height);
    entry[2] = image.ColorCount;
    WriteU16(entry + 4, image.Planes);
    WriteU16(entry + 6, image.BitCount);
    WriteU32(entry + 8, static_cast<uint32_t>(image.Data.size()));
    WriteU16(entry + 12, static_cast<uint16_t>(firstId + i));
  }
  return group;
}

std::vector<IconGroupEntry> DecodeIconGroup(std::span<const uint8_t> data) {
  if (data.size() < DirectoryHeaderSize || ReadU16(data.data() + 2) != TypeIcon)
    throw std::runtime_error("damaged icon group");
  const size_t count = ReadU16(data.data() + 4);
  if (DirectoryHeaderSize + count * GroupEntrySize > data.size()) throw std::runtime_error("damaged icon group");
  std::vector<IconGroupEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data.data() + DirectoryHeaderSize + i * GroupEntrySize;
    entries.push_back({DirectorySize(entry[0]), DirectorySize(entry[1]), ReadU16(entry + 6), ReadU16(entry + 12)});
  }
  return entries;
}
