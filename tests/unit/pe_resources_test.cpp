// PE images and their resources: the resource writer against the reader, the order Windows searches in, damaged
// headers and sections refused, and the checksum against a word-by-word reference.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "format/format.h"
#include "identity/pe_image.h"
#include "identity/resources.h"
#include "pe_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Resource Make(ResourceKey type, ResourceKey name, uint16_t language, Bytes data) {
  return {std::move(type), std::move(name), language, 0, std::move(data)};
}

ResourceKey Id(uint16_t id) { return {id, {}}; }
ResourceKey Name(const std::u16string& name) { return {0, name}; }

std::string Describe(const std::vector<Resource>& resources) {
  std::string text;
  const auto key = [](const ResourceKey& k) { return k.Name.empty() ? std::to_string(k.Id) : std::string(k.Name.begin(), k.Name.end()); };
  for (const Resource& r : resources)
    text += key(r.Type) + "/" + key(r.Name) + "/" + std::to_string(r.Language) + ":" + std::to_string(r.Data.size()) + " ";
  return text;
}

TEST(PeResources, WhatTheWriterWritesTheReaderReadsInSearchOrder) {
  const std::vector<Resource> resources = {
      Make(Id(24), Id(1), 0x409, Bytes(1277, 'm')),
      Make(Id(5), Name(u"SfxDialog"), 0x409, Bytes(362, 'd')),
      Make(Id(5), Name(u"GETDIRDIALOG"), 0x409, Bytes(530, 'g')),
      Make(Id(3), Id(2), 0x409, Bytes(296, 's')),
      Make(Id(3), Id(1), 0x411, Bytes(744, 'j')),
      Make(Id(3), Id(1), 0x409, Bytes(744, 'e')),
      Make(Name(u"A"), Id(7), 0, Bytes(1, 'a')),
  };
  const Bytes image = pe_fixture::ImageWith(resources);
  const std::vector<Resource> read = ReadResources(image, ParsePeImage(image));
  // Named types before numbered ones, names by their upper-case form, numbers and languages rising.
  EXPECT_EQ(Describe(read), "A/7/0:1 3/1/1033:744 3/1/1041:744 3/2/1033:296 5/GETDIRDIALOG/1033:530 "
                            "5/SfxDialog/1033:362 24/1/1033:1277 ");
  for (const Resource& r : read) {
    for (const Resource& original : resources) {
      if (r.Type == original.Type && r.Name == original.Name && r.Language == original.Language) {
        EXPECT_EQ(r.Data, original.Data) << Describe({r});
      }
    }
  }
  EXPECT_EQ(ReadResources(pe_fixture::ImageWith({}), ParsePeImage(pe_fixture::ImageWith({}))).size(), 0u);
}

// Each way a header can lie is refused with a message, never read past the bytes.
TEST(PeResources, DamagedHeadersAreRefused) {
  const Bytes good = pe_fixture::ImageWith({Make(Id(24), Id(1), 0, Bytes(10, 'm'))});
  const struct {
    const char* Problem;
    std::function<void(Bytes&)> Break;
  } cases[] = {
      {"no MZ header", [](Bytes& f) { f[0] = 'X'; }},
      {"no MZ header", [](Bytes& f) { f.resize(40); }},
      {"no PE header", [](Bytes& f) { WriteU32(f.data() + 0x3C, 0xFFFFFFF0); }},
      {"no PE header", [](Bytes& f) { f[pe_fixture::PeOffset] = 'Q'; }},
      {"the optional header is cut short", [](Bytes& f) { WriteU16(f.data() + pe_fixture::PeOffset + 20, 40); }},
      {"not a 32-bit image", [](Bytes& f) { WriteU16(f.data() + pe_fixture::OptionalHeader, 0x020B); }},
      {"bad section or file alignment", [](Bytes& f) { WriteU32(f.data() + pe_fixture::OptionalHeader + 36, 0x300); }},
      {"bad number of data directories", [](Bytes& f) { WriteU32(f.data() + pe_fixture::OptionalHeader + 92, 17); }},
      {"bad number of sections", [](Bytes& f) { WriteU16(f.data() + pe_fixture::PeOffset + 6, 0); }},
      {"the section table is cut short", [](Bytes& f) { WriteU16(f.data() + pe_fixture::PeOffset + 6, 90); }},
      {"section 2 reaches beyond the file", [](Bytes& f) { f.resize(f.size() - 1); }},
  };
  for (const auto& c : cases) {
    Bytes file = good;
    c.Break(file);
    try {
      ParsePeImage(file);
      ADD_FAILURE() << c.Problem << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), std::string("damaged PE image: ") + c.Problem);
    }
  }
}

TEST(PeResources, DamagedResourceSectionsAreRefused) {
  const Bytes good = EncodeResources({Make(Id(24), Id(1), 0, Bytes(10, 'm')), Make(Id(5), Name(u"X"), 0, Bytes(4, 'x'))},
                                     pe_fixture::ResourceAddress);
  // The layout: root (16 + 2 * 8), two name directories, two language directories, two data entries, the name.
  const uint32_t typeEntry = 16;
  const uint32_t dataEntry = 16 + 16 + (16 + 8) * 4;
  const struct {
    const char* Problem;
    std::function<void(Bytes&)> Break;
  } cases[] = {
      {"the type directory has entries beyond the resource section", [](Bytes& s) { WriteU16(s.data() + 14, 9000); }},
      {"a name directory lies beyond the resource section",
       [&](Bytes& s) { WriteU32(s.data() + typeEntry + 4, 0x80000000 | 0x7000); }},
      {"a type without a name directory", [&](Bytes& s) { WriteU32(s.data() + typeEntry + 4, 0); }},
      {"a name lies beyond the resource section", [&](Bytes& s) { WriteU32(s.data() + typeEntry, 0x80007000); }},
      {"a resource's data lies outside the sections' raw data", [&](Bytes& s) { WriteU32(s.data() + dataEntry, 0x9000); }},
      {"a resource's data lies outside the sections' raw data", [&](Bytes& s) { WriteU32(s.data() + dataEntry + 4, 0x10000); }},
      {"more than 16 MiB of data", [&](Bytes& s) { WriteU32(s.data() + dataEntry + 4, 0x7FFFFFFF); }},
      {"a language that is no data entry", [&](Bytes& s) { WriteU32(s.data() + 16 + 16 + 16 + 8 + 16 + 8 + 16 + 4, 0x80000000); }},
      {"a language that is no data entry", [](Bytes& s) {
         // Every entry leads back to the root: the tree is read no deeper than three levels.
         s.assign(16 + 8, 0);
         WriteU16(s.data() + 14, 1);
         WriteU32(s.data() + 16 + 4, 0x80000000);
       }},
      {"more than 65536 directory entries", [](Bytes& s) {
         // One name directory of 300 names, all sharing one language directory of 300 languages: 90,000 resources
         // described in five kilobytes.
         const uint32_t names = 24, languages = names + 16 + 300 * 8, data = languages + 16 + 300 * 8;
         s.assign(data + 16, 0);
         WriteU16(s.data() + 14, 1);
         WriteU32(s.data() + 16 + 4, 0x80000000 | names);
         WriteU16(s.data() + names + 14, 300);
         WriteU16(s.data() + languages + 14, 300);
         for (uint32_t i = 0; i < 300; ++i) {
           WriteU32(s.data() + names + 16 + 8 * i + 4, 0x80000000 | languages);
           WriteU32(s.data() + languages + 16 + 8 * i + 4, data);
         }
         WriteU32(s.data() + data, pe_fixture::ResourceAddress);
       }},
  };
  for (const auto& c : cases) {
    Bytes section = good;
    c.Break(section);
    const Bytes image = pe_fixture::ImageWithSection(section);
    try {
      ReadResources(image, ParsePeImage(image));
      ADD_FAILURE() << c.Problem << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), std::string("damaged resources: ") + c.Problem);
    }
  }
}

// The checksum as Microsoft describes it: 16-bit words added one by one with the carry folded back each time.
uint32_t ReferenceChecksum(const Bytes& file, uint32_t field) {
  uint32_t sum = 0;
  for (size_t i = 0; i < file.size(); i += 2) {
    if (i >= field && i < field + 4) continue;
    sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return ((sum & 0xFFFF) + (sum >> 16)) + static_cast<uint32_t>(file.size());
}

TEST(PeResources, ChecksumMatchesTheWordByWordSumInAnyPieces) {
  Bytes file = pe_fixture::ImageWith({Make(Id(24), Id(1), 0, Bytes(3000, 0xFF))});
  file.push_back(0xAB);  // an odd length
  const uint32_t field = ParsePeImage(file).CheckSumOffset();
  WriteU32(file.data() + field, 0xDEADBEEF);  // the field's own bytes count as zero
  for (size_t piece : {size_t{1}, size_t{7}, file.size()}) {
    PeChecksum sum(field);
    for (size_t at = 0; at < file.size(); at += piece) sum.Add({file.data() + at, std::min(piece, file.size() - at)});
    EXPECT_EQ(sum.Value(), ReferenceChecksum(file, field)) << "pieces of " << piece;
  }
  // Bytes counted as zeros and filled in later, from an odd offset and across the field, count as if added in place.
  for (const size_t at : {size_t{101}, size_t{field - 3}}) {
    Bytes blank = file;
    std::fill(blank.begin() + static_cast<long>(at), blank.begin() + static_cast<long>(at + 9), 0);
    PeChecksum sum(field);
    sum.Add(blank);
    sum.Fill(at, {file.data() + at, 9});
    EXPECT_EQ(sum.Value(), ReferenceChecksum(file, field)) << "filled at " << at;
  }
}

}  // namespace
