// Icon files (.ico) and the icon group resources made of them: every image, PNG-compressed ones included.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct IconImage {
  uint32_t Width = 0;   // in pixels: 256 where the directory writes 0
  uint32_t Height = 0;
  uint8_t ColorCount = 0;
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  bool IsPng = false;
  std::vector<uint8_t> Data;  // the image as the file holds it: a PNG, or a DIB with its mask
};

// Every image of an icon file; throws std::runtime_error saying why the bytes are no icon or a damaged one.
std::vector<IconImage> ReadIconFile(std::span<const uint8_t> file);

// The group resource (GRPICONDIR) for images stored as icon resources numbered firstId, firstId + 1, ...
std::vector<uint8_t> EncodeIconGroup(const std::vector<IconImage>& images, uint16_t firstId);

struct IconGroupEntry {
  uint32_t Width;
  uint32_t Height;
  uint16_t BitCount;
  uint16_t Id;  // the icon resource that holds the image
};
// Throws std::runtime_error when the group is damaged.
std::vector<IconGroupEntry> DecodeIconGroup(std::span<const uint8_t> data);
