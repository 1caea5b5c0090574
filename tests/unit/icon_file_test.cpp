// Icon files: every image read, bitmaps and PNGs, the group resource written and read back, and files that are no
// icon or a damaged one refused with a clear reason.
#include "identity/icon_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "format/format.h"
#include "pe_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Png(uint32_t width, uint32_t height) {
  Bytes data = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(value >> shift));
  data.insert(data.end(), {8, 6, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
  return data;
}

struct FileImage {
  uint8_t Width, Height;
  uint16_t BitCount;  // as the directory says; 0 where writers leave it out
  Bytes Data;
};

Bytes IconFile(const std::vector<FileImage>& images) {
  Bytes file(6 + 16 * images.size());
  WriteU16(file.data() + 2, 1);
  WriteU16(file.data() + 4, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    uint8_t* entry = file.data() + 6 + 16 * i;
    entry[0] = images[i].Width;
    entry[1] = images[i].Height;
    WriteU16(entry + 4, images[i].BitCount == 0 ? 0 : 1);
    WriteU16(entry + 6, images[i].BitCount);
    WriteU32(entry + 8, static_cast<uint32_t>(images[i].Data.size()));
    WriteU32(entry + 12, static_cast<uint32_t>(file.size()));
    file.insert(file.end(), images[i].Data.begin(), images[i].Data.end());
  }
  return file;
}

const Bytes& GoodIcon() {
  static const Bytes icon = IconFile({{0, 0, 32, Png(256, 256)}, {32, 32, 0, pe_fixture::IconBitmap(32, 32)}, {16, 16, 4, pe_fixture::IconBitmap(16, 4)}});
  return icon;
}

TEST(IconFile, EveryImageIsReadAndTheGroupDescribesThem) {
  const std::vector<IconImage> images = ReadIconFile(GoodIcon());
  ASSERT_EQ(images.size(), 3u);
  EXPECT_TRUE(images[0].IsPng);
  EXPECT_EQ(images[0].Width, 256u);
  EXPECT_EQ(images[0].Data, Png(256, 256));
  EXPECT_FALSE(images[1].IsPng);
  EXPECT_EQ(images[1].BitCount, 32) << "taken from the bitmap where the directory leaves it out";
  EXPECT_EQ(images[2].Data, pe_fixture::IconBitmap(16, 4));

  const std::vector<IconGroupEntry> group = DecodeIconGroup(EncodeIconGroup(images, 7));
  ASSERT_EQ(group.size(), 3u);
  const uint32_t sizes[] = {256, 32, 16};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(group[i].Width, sizes[i]);
    EXPECT_EQ(group[i].Height, sizes[i]);
    EXPECT_EQ(group[i].Id, 7 + i);
  }
  EXPECT_EQ(group[2].BitCount, 4);
}

TEST(IconFile, NoIconOrADamagedOneIsRefused) {
  const struct {
    const char* Why;
    std::function<Bytes()> Make;
  } cases[] = {
      {"not an icon file", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}; }},
      {"not an icon file", [] { return Bytes{0, 0, 1}; }},
      {"a cursor file, not an icon", [] { Bytes f = GoodIcon(); f[2] = 2; return f; }},
      {"the icon file holds no image", [] { return Bytes{0, 0, 1, 0, 0, 0}; }},
      {"the icon file's directory is cut short", [] { Bytes f = GoodIcon(); f.resize(30); return f; }},
      {"image 3 of 3 lies outside the file", [] { Bytes f = GoodIcon(); f.pop_back(); return f; }},
      {"image 1 of 3 lies outside the file", [] { Bytes f = GoodIcon(); WriteU32(f.data() + 6 + 12, 2); return f; }},
      {"image 1 of 1 is a 48x48 PNG where the directory says 32x32",
       [] { return IconFile({{32, 32, 32, Png(48, 48)}}); }},
      {"image 1 of 1 is a damaged PNG", [] { Bytes png = Png(16, 16); png[12] = 'X'; return IconFile({{16, 16, 32, png}}); }},
      {"image 1 of 1's bitmap is 16x16 where the directory says 32x32",
       [] { return IconFile({{32, 32, 4, pe_fixture::IconBitmap(16, 4)}}); }},
      {"image 1 of 1 is cut short", [] { Bytes b = pe_fixture::IconBitmap(16, 8); b.resize(b.size() - 1); return IconFile({{16, 16, 8, b}}); }},
      {"image 1 of 1 is a bitmap of a kind icons do not use",
       [] { Bytes b = pe_fixture::IconBitmap(16, 8); WriteU32(b.data() + 16, 1); return IconFile({{16, 16, 8, b}}); }},
      {"image 1 of 1 is neither a PNG nor a bitmap", [] { return IconFile({{16, 16, 8, Bytes(100, 0)}}); }},
  };
  for (const auto& c : cases) {
    try {
      ReadIconFile(c.Make());
      ADD_FAILURE() << c.Why << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), std::string(c.Why));
    }
  }
  EXPECT_THROW(DecodeIconGroup(Bytes{0, 0, 1, 0, 5, 0}), std::runtime_error);
}

}  // namespace
