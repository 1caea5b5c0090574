// A PE image's resources as a list, read from its resource section and written back as one: types, names and
// languages in the three-level directory that Windows searches.
#include "identity/resources.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "format/format.h"

namespace {

constexpr uint32_t DirectoryHeaderSize = 16;
constexpr uint32_t DirectoryEntrySize = 8;
constexpr uint32_t DirectoryNamedCountField = 12;
constexpr uint32_t DataEntrySize = 16;
constexpr uint32_t HighBit = 0x80000000;
constexpr uint32_t DataAlignment = 8;
// Directories may share subdirectories, so a small section can describe a vast tree: reading stops here.
constexpr uint32_t MaxDirectoryEntries = 1u << 16;

[[noreturn]] void Damaged(const std::string& what) { throw std::runtime_error("damaged resources: " + what); }

struct DirectoryEntry {
  ResourceKey Key;
  uint32_t Target;    // offset from the directory's start
  bool IsDirectory;   // else a data entry
};

// Reads the tree below the resource directory's start; every offset is checked against the section's raw data.
class ResourceReader {
 public:
  ResourceReader(std::span<const uint8_t> file, const PeImage& image, std::span<const uint8_t> tree)
      : File(file), Image(image), Tree(tree) {}

  std::vector<Resource> ReadAll() {
    std::vector<Resource> resources;
    for (const DirectoryEntry& type : Directory(0, "the type directory")) {
      if (!type.IsDirectory) Damaged("a type without a name directory");
      for (const DirectoryEntry& name : Directory(type.Target, "a name directory")) {
        if (!name.IsDirectory) Damaged("a name without a language directory");
        for (const DirectoryEntry& language : Directory(name.Target, "a language directory")) {
          if (language.IsDirectory || !language.Key.Name.empty()) Damaged("a language that is no data entry");
          Resource resource{type.Key, name.Key, language.Key.Id, 0, {}};
          ReadData(language.Target, resource);
          resources.push_back(std::move(resource));
        }
      }
    }
    return resources;
  }

 private:
  std::span<const uint8_t> File;
  const PeImage& Image;
  std::span<const uint8_t> Tree;
  uint64_t DataBytes = 0;
  uint32_t EntriesRead = 0;

  bool Holds(uint32_t offset, uint64_t size) const { return offset <= Tree.size() && Tree.size() - offset >= size; }

  uint32_t U32(uint32_t offset, const char* what) const {
    if (!Holds(offset, 4)) Damaged(std::string(what) + " lies beyond the resource section");
    return ReadU32(Tree.data() + offset);
  }

  std::vector<DirectoryEntry> Directory(uint32_t offset, const char* what) {
    if (!Holds(offset, DirectoryHeaderSize)) Damaged(std::string(what) + " lies beyond the resource section");
    const uint32_t count = uint32_t{ReadU16(Tree.data() + offset + DirectoryNamedCountField)} +
                           ReadU16(Tree.data() + offset + DirectoryNamedCountField + 2);
    if (!Holds(offset + DirectoryHeaderSize, uint64_t{count} * DirectoryEntrySize))
      Damaged(std::string(what) + " has entries beyond the resource section");
    EntriesRead += count;
    if (EntriesRead > MaxDirectoryEntries) Damaged("more than " + std::to_string(MaxDirectoryEntries) + " directory entries");
    std::vector<DirectoryEntry> entries;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* entry = Tree.data() + offset + DirectoryHeaderSize + i * DirectoryEntrySize;
      const uint32_t key = ReadU32(entry);
      const uint32_t target = ReadU32(entry + 4);
      entries.push_back({(key & HighBit) != 0 ? NameAt(key & ~HighBit) : ResourceKey{static_cast<uint16_t>(key), {}},
                         target & ~HighBit, (target & HighBit) != 0});
    }
    return entries;
  }

  ResourceKey NameAt(uint32_t offset) const {
    if (!Holds(offset, 2)) Damaged("a name lies beyond the resource section");
    const uint32_t length = ReadU16(Tree.data() + offset);
    if (length == 0 || !Holds(offset + 2, uint64_t{length} * 2)) Damaged("a name is empty or cut short");
    ResourceKey key;
    for (uint32_t i = 0; i < length; ++i) key.Name += static_cast<char16_t>(ReadU16(Tree.data() + offset + 2 + 2 * i));
    return key;
  }

  void ReadData(uint32_t offset, Resource& resource) {
    const uint32_t address = U32(offset, "a data entry");
    const uint32_t size = U32(offset + 4, "a data entry");
    resource.CodePage = U32(offset + 8, "a data entry");
    DataBytes += size;
    if (DataBytes > MaxResourceBytes) Damaged("more than " + std::to_string(MaxResourceBytes >> 20) + " MiB of data");
    const PeSection* section = Image.SectionHolding(address, size);
    if (section == nullptr) Damaged("a resource's data lies outside the sections' raw data");
    const uint8_t* data = File.data() + section->RawPointer + (address - section->VirtualAddress);
    resource.Data.assign(data, data + size);
  }
};

// Windows finds names by a search over their upper-case form, so they are ordered by it, before every number.
std::u16string UpperCase(const std::u16string& name) {
  std::u16string upper = name;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return upper;
}

bool KeyBefore(const ResourceKey& a, const ResourceKey& b) {
  if (a.Name.empty() != b.Name.empty()) return !a.Name.empty();
  return a.Name.empty() ? a.Id < b.Id : UpperCase(a.Name) < UpperCase(b.Name);
}

// The tree as it will be written: types, their names, their languages.
struct NameNode {
  ResourceKey Key;
  std::vector<const Resource*> Languages;
};
struct TypeNode {
  ResourceKey Key;
  std::vector<NameNode> Names;
};

std::vector<TypeNode> BuildTree(const std::vector<Resource>& sorted) {
  std::vector<TypeNode> types;
  for (const Resource& resource : sorted) {
    if (types.empty() || !(types.back().Key == resource.Type)) types.push_back({resource.Type, {}});
    std::vector<NameNode>& names = types.back().Names;
    if (names.empty() || !(names.back().Key == resource.Name)) names.push_back({resource.Name, {}});
    names.back().Languages.push_back(&resource);
  }
  return types;
}

class ResourceWriter {
 public:
  explicit ResourceWriter(uint32_t sectionAddress) : SectionAddress(sectionAddress) {}

  std::vector<uint8_t> Write(const std::vector<TypeNode>& types) {
    // Directories first (the root, every type's, every name's), then the data entries, the names, the data.
    uint32_t directories = DirectorySize(types.size());
    uint32_t dataEntries = 0;
    uint32_t names = 0;
    uint64_t data = 0;
    for (const TypeNode& type : types) {
      directories += DirectorySize(type.Names.size());
      names += NameSize(type.Key);
      for (const NameNode& name : type.Names) {
        directories += DirectorySize(name.Languages.size());
        names += NameSize(name.Key);
        dataEntries += static_cast<uint32_t>(name.Languages.size()) * DataEntrySize;
        for (const Resource* resource : name.Languages) data += AlignUp(resource->Data.size(), DataAlignment);
      }
    }
    if (data > MaxResourceBytes)
      throw std::runtime_error("the resources would take more than " + std::to_string(MaxResourceBytes >> 20) + " MiB");
    NextDirectory = 0;
    NextDataEntry = directories;
    NextName = directories + dataEntries;
    NextData = static_cast<uint32_t>(AlignUp(NextName + names, DataAlignment));
    Out.assign(NextData + data, 0);

    std::vector<uint32_t> typeDirectories;
    const uint32_t root = Allocate(types.size());
    for (const TypeNode& type : types) typeDirectories.push_back(Allocate(type.Names.size()));
    for (size_t t = 0; t < types.size(); ++t) {
      PutEntry(root, t, types[t].Key, typeDirectories[t] | HighBit);
      for (size_t n = 0; n < types[t].Names.size(); ++n) {
        const NameNode& name = types[t].Names[n];
        const uint32_t languages = Allocate(name.Languages.size());
        PutEntry(typeDirectories[t], n, name.Key, languages | HighBit);
        for (size_t l = 0; l < name.Languages.size(); ++l)
          PutEntry(languages, l, ResourceKey{name.Languages[l]->Language, {}}, PutData(*name.Languages[l]));
      }
    }
    return std::move(Out);
  }

 private:
  uint32_t SectionAddress;
  std::vector<uint8_t> Out;
  uint32_t NextDirectory = 0;
  uint32_t NextDataEntry = 0;
  uint32_t NextName = 0;
  uint32_t NextData = 0;

  static uint32_t DirectorySize(size_t entries) {
    return DirectoryHeaderSize + static_cast<uint32_t>(entries) * DirectoryEntrySize;
  }
  static uint32_t NameSize(const ResourceKey& key) {
    return key.Name.empty() ? 0 : 2 + 2 * static_cast<uint32_t>(key.Name.size());
  }

  // A directory's header with its entry counts filled in later by PutEntry; its offset.
  uint32_t Allocate(size_t entries) {
    const uint32_t at = NextDirectory;
    NextDirectory += DirectorySize(entries);
    return at;
  }

  // Entries are put in sorted order, so a directory's names come first and its counts grow by one each time.
  void PutEntry(uint32_t directory, size_t index, const ResourceKey& key, uint32_t target) {
    uint8_t* entry = Out.data() + directory + DirectoryHeaderSize + index * DirectoryEntrySize;
    const uint32_t countField = directory + DirectoryNamedCountField + (key.Name.empty() ? 2 : 0);
    WriteU16(Out.data() + countField, static_cast<uint16_t>(ReadU16(Out.data() + countField) + 1));
    WriteU32(entry, key.Name.empty() ? key.Id : PutName(key.Name) | HighBit);
    WriteU32(entry + 4, target);
  }

  uint32_t PutName(const std::u16string& name) {
    const uint32_t at = NextName;
    WriteU16(Out.data() + at, static_cast<uint16_t>(name.size()));
    for (size_t i = 0; i < name.size(); ++i) WriteU16(Out.data() + at + 2 + 2 * i, name[i]);
    NextName += NameSize(ResourceKey{0, name});
    return at;
  }

  uint32_t PutData(const Resource& resource) {
    const uint32_t entry = NextDataEntry;
    NextDataEntry += DataEntrySize;
    WriteU32(Out.data() + entry, SectionAddress + NextData);
    WriteU32(Out.data() + entry + 4, static_cast<uint32_t>(resource.Data.size()));
    WriteU32(Out.data() + entry + 8, resource.CodePage);
    std::copy(resource.Data.begin(), resource.Data.end(), Out.begin() + NextData);
    NextData += static_cast<uint32_t>(AlignUp(resource.Data.size(), DataAlignment));
    return entry;
  }
};

}  // namespace

std::vector<Resource> ReadResources(std::span<const uint8_t> file, const PeImage& image) {
  const DataDirectory directory = image.Directory(ResourceDirectory);
  if (directory.Address == 0 && directory.Size == 0) return {};
  const PeSection* section = image.SectionHolding(directory.Address, DirectoryHeaderSize);
  if (section == nullptr) Damaged("the resource directory lies outside the sections' raw data");
  const uint32_t start = section->RawPointer + (directory.Address - section->VirtualAddress);
  const uint32_t available = section->RawSize - (directory.Address - section->VirtualAddress);
  return ResourceReader(file, image, file.subspan(start, available)).ReadAll();
}

std::vector<uint8_t> EncodeResources(std::vector<Resource> resources, uint32_t sectionAddress) {
  std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    if (!(a.Type == b.Type)) return KeyBefore(a.Type, b.Type);
    if (!(a.Name == b.Name)) return KeyBefore(a.Name, b.Name);
    return a.Language < b.Language;
  });
  return ResourceWriter(sectionAddress).Write(BuildTree(resources));
}
