// The built stub's two dialog templates, read out of its PE resources and compared field by field.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "missing_prerequisite.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The platform's values of the styles the templates use.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                   WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000,
                   WS_SYSMENU = 0x00080000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
constexpr uint32_t DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_FIXEDSYS = 0x08, WS_EX_DLGMODALFRAME = 0x01;
constexpr uint32_t SS_LEFT = 0x00, SS_LEFTNOWORDWRAP = 0x0C, SS_NOPREFIX = 0x80;
constexpr uint32_t ES_AUTOHSCROLL = 0x80, ES_OEMCONVERT = 0x400;
constexpr uint32_t BS_PUSHBUTTON = 0x00, BS_DEFPUSHBUTTON = 0x01, BS_AUTOCHECKBOX = 0x03;
constexpr uint32_t LBS_NOTIFY = 0x01, LBS_SORT = 0x02, LBS_OWNERDRAWFIXED = 0x10, LBS_HASSTRINGS = 0x40,
                   LBS_DISABLENOSCROLL = 0x1000;
constexpr uint32_t CBS_DROPDOWNLIST = 0x03, CBS_OWNERDRAWFIXED = 0x10, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100,
                   CBS_HASSTRINGS = 0x200;
constexpr uint16_t RT_DIALOG = 5;
// Predefined window classes are written as ordinals.
const std::string Button = "#128", Edit = "#129", Static = "#130", ListBox = "#131", ComboBox = "#133";

// Little-endian reads that fail softly: a read outside the bytes clears ok and yields 0.
struct Cursor {
  const Bytes& bytes;
  size_t at = 0;
  bool ok = true;

  uint32_t Take(size_t width) {
    if (!ok || at > bytes.size() || bytes.size() - at < width) {
      ok = false;
      return 0;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
    at += width;
    return value;
  }
  uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
  uint32_t U32() { return Take(4); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  void AlignTo4() { at = (at + 3) & ~size_t{3}; }
  // UTF-16 up to its zero; the templates hold ASCII, anything else shows as '?'.
  std::string Utf16() {
    std::string text;
    for (uint16_t c = U16(); ok && c != 0; c = U16()) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
  }
  // A name-or-ordinal field: empty, "#ordinal" or the name.
  std::string NameOrOrdinal() {
    const size_t start = at;
    const uint16_t first = U16();
    if (first == 0) return "";
    if (first == 0xFFFF) return "#" + std::to_string(U16());
    at = start;
    return Utf16();
  }
};

std::optional<size_t> RvaToFileOffset(const Bytes& f, uint32_t rva) {
  Cursor c{f};
  c.at = 0x3C;
  const uint32_t coff = c.U32() + 4;
  c.at = coff + 2;
  const uint16_t sections = c.U16();
  c.at = coff + 16;
  const uint32_t table = coff + 20 + c.U16();
  for (uint32_t i = 0; i < sections && c.ok; ++i) {
    c.at = table + i * 40 + 8;
    const uint32_t virtualSize = c.U32(), address = c.U32(), rawSize = c.U32(), raw = c.U32();
    const uint32_t mapped = rawSize < virtualSize ? rawSize : virtualSize;
    if (c.ok && rva >= address && rva - address < mapped) return size_t{raw} + (rva - address);
  }
  return std::nullopt;
}

// The data of the RT_DIALOG resource of that name (any language), or nothing.
std::optional<Bytes> DialogResource(const Bytes& f, const std::string& name) {
  Cursor c{f};
  c.at = 0x3C;
  const uint32_t optional = c.U32() + 24;
  c.at = optional + 96 + 2 * 8;  // PE32: the resource table is the third data directory
  const auto base = RvaToFileOffset(f, c.U32());
  if (!c.ok || !base) return std::nullopt;
  // Entries of the directory at offset: (name or id, offset with the subdirectory bit).
  auto entries = [&](uint32_t offset) {
    std::vector<std::pair<uint32_t, uint32_t>> list;
    c.at = *base + offset + 12;
    const uint32_t count = c.U16() + c.U16();
    for (uint32_t i = 0; i < count && c.ok; ++i) {
      const uint32_t id = c.U32();
      list.emplace_back(id, c.U32());
    }
    return list;
  };
  auto nameOf = [&](uint32_t id) {
    c.at = *base + (id & 0x7FFFFFFF);
    std::string text(c.U16(), '\0');
    for (char& ch : text) ch = static_cast<char>(std::toupper(c.U16() & 0x7F));
    return text;
  };
  std::string wanted;
  for (char ch : name) wanted += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const auto& [type, types] : entries(0)) {
    if (type != RT_DIALOG || (types & 0x80000000) == 0) continue;
    for (const auto& [id, names] : entries(types & 0x7FFFFFFF)) {
      if ((id & 0x80000000) == 0 || nameOf(id) != wanted || (names & 0x80000000) == 0) continue;
      const auto languages = entries(names & 0x7FFFFFFF);
      if (languages.empty() || (languages[0].second & 0x80000000) != 0) return std::nullopt;
      c.at = *base + languages[0].second;
      const uint32_t rva = c.U32(), size = c.U32();
      const auto data = RvaToFileOffset(f, rva);
      if (!c.ok || !data || *data > f.size() || f.size() - *data < size) return std::nullopt;
      return Bytes(f.begin() + static_cast<std::ptrdiff_t>(*data), f.begin() + static_cast<std::ptrdiff_t>(*data + size));
    }
  }
  return std::nullopt;
}

struct Control {
  int32_t id;
  std::string windowClass, text;
  uint32_t style;
  int16_t x, y, width, height;
  uint32_t exStyle = 0, helpId = 0;
  uint16_t extraBytes = 0;
};

struct Dialog {
  bool extended;
  uint32_t style, exStyle, helpId;
  int16_t x, y, width, height;
  std::string menu, windowClass, title;
  std::vector<Control> controls;
  size_t trailing;  // bytes behind the last control
};

// Decodes DLGTEMPLATE or DLGTEMPLATEEX with its items; a font is only read when the style announces one, so a
// template that carried one without DS_SETFONT would not decode to its controls.
std::optional<Dialog> DecodeDialog(const Bytes& data) {
  Cursor c{data};
  Dialog d{};
  d.extended = data.size() >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  if (d.extended) {
    c.at = 4;
    d.helpId = c.U32();
    d.exStyle = c.U32();
    d.style = c.U32();
  } else {
    d.style = c.U32();
    d.exStyle = c.U32();
  }
  const uint16_t count = c.U16();
  d.x = c.I16(), d.y = c.I16(), d.width = c.I16(), d.height = c.I16();
  d.menu = c.NameOrOrdinal();
  d.windowClass = c.NameOrOrdinal();
  d.title = c.Utf16();
  if (d.style & DS_SETFONT) {
    c.U16();
    if (d.extended) c.Take(4);
    c.Utf16();
  }
  for (uint16_t i = 0; i < count && c.ok; ++i) {
    c.AlignTo4();
    Control item{};
    if (d.extended) {
      item.helpId = c.U32();
      item.exStyle = c.U32();
      item.style = c.U32();
    } else {
      item.style = c.U32();
      item.exStyle = c.U32();
    }
    item.x = c.I16(), item.y = c.I16(), item.width = c.I16(), item.height = c.I16();
    item.id = d.extended ? static_cast<int32_t>(c.U32()) : c.I16();
    item.windowClass = c.NameOrOrdinal();
    item.text = c.NameOrOrdinal();
    item.extraBytes = c.U16();
    c.at += item.extraBytes;
    d.controls.push_back(item);
  }
  if (!c.ok || c.at > data.size()) return std::nullopt;
  d.trailing = data.size() - c.at;
  return d;
}

void ExpectDialog(const Dialog& got, const Dialog& want) {
  EXPECT_EQ(got.extended, want.extended);
  EXPECT_EQ(got.style, want.style) << std::hex << got.style;
  EXPECT_EQ(got.style & (DS_SETFONT | DS_FIXEDSYS), 0u) << "no font of its own";
  EXPECT_EQ(got.exStyle, want.exStyle);
  EXPECT_EQ(got.helpId, 0u);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.menu, "") << "no menu";
  EXPECT_EQ(got.windowClass, "") << "the default dialog class";
  EXPECT_EQ(got.title, want.title);
  EXPECT_LT(got.trailing, 4u) << "only alignment may follow the last control";
  ASSERT_EQ(got.controls.size(), want.controls.size());
  for (size_t i = 0; i < want.controls.size(); ++i) {
    const Control& g = got.controls[i];
    const Control& w = want.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(w.id) + ")");
    EXPECT_EQ(g.id, w.id);
    EXPECT_EQ(g.windowClass, w.windowClass);
    EXPECT_EQ(g.text, w.text);
    EXPECT_EQ(g.style, w.style) << std::hex << "got 0x" << g.style << ", wanted 0x" << w.style;
    EXPECT_EQ(g.exStyle, 0u);
    EXPECT_EQ(g.helpId, 0u);
    EXPECT_EQ(g.x, w.x);
    EXPECT_EQ(g.y, w.y);
    EXPECT_EQ(g.width, w.width);
    EXPECT_EQ(g.height, w.height);
    EXPECT_EQ(g.extraBytes, 0u) << "no creation data";
  }
}

class DialogTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(SFX_STUB_PATH))
      MISSING_PREREQUISITE("the stub " << SFX_STUB_PATH << " is not built (scripts/build.sh builds it)");
    std::ifstream in(SFX_STUB_PATH, std::ios::binary);
    Stub.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  Dialog Read(const std::string& name) {
    const auto data = DialogResource(Stub, name);
    if (!data) ADD_FAILURE() << "no RT_DIALOG resource " << name;
    const auto dialog = data ? DecodeDialog(*data) : std::nullopt;
    if (data && !dialog) ADD_FAILURE() << name << " does not decode";
    return dialog.value_or(Dialog{});
  }

  Bytes Stub;
};

constexpr uint32_t Shown = WS_CHILD | WS_VISIBLE;
constexpr uint32_t Hidden = WS_CHILD | WS_DISABLED;

TEST_F(DialogTemplates, InstallDialog) {
  const Dialog want{
      true, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, 0, 32, 32, 205, 66, "", "",
      "Install",
      {
          {103, Static, "Install &Directory:", Shown | SS_LEFT | WS_GROUP, 10, 7, 157, 8},
          {100, Edit, "", Shown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_OEMCONVERT, 10, 18, 135, 12},
          {104, Button, "&Reference...", Shown | BS_PUSHBUTTON | WS_TABSTOP, 148, 17, 48, 14},
          {101, Static, "", Shown | SS_LEFTNOWORDWRAP | WS_GROUP, 12, 32, 130, 8},
          {102, Static, "", Shown | SS_LEFTNOWORDWRAP | WS_GROUP, 148, 32, 45, 8},
          {1, Button, "&Ok", Shown | BS_DEFPUSHBUTTON | WS_TABSTOP, 49, 44, 40, 14},
          {2, Button, "&Cancel", Shown | BS_PUSHBUTTON | WS_TABSTOP, 114, 44, 40, 14},
      },
      0};
  ExpectDialog(Read("SfxDialog"), want);
}

TEST_F(DialogTemplates, DirectoryChooser) {
  const Dialog want{
      false, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 24, 24, 175, 140, "", "", "",
      {
          {-1, Static, "&Directory:", Shown | WS_GROUP | SS_LEFT, 10, 11, 92, 9},
          {1088, Static, "", Shown | WS_GROUP | SS_LEFT | SS_NOPREFIX, 10, 22, 92, 9},
          {1121, ListBox, "",
           Shown | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
               LBS_DISABLENOSCROLL,
           10, 34, 92, 68},
          {1091, Static, "Dri&ve:", Shown | WS_GROUP | SS_LEFT, 10, 106, 92, 9},
          {1137, ComboBox, "",
           Shown | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL |
               CBS_SORT | CBS_HASSTRINGS,
           10, 116, 92, 68},
          {1, Button, "&Ok", Shown | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 115, 12, 50, 14},
          {2, Button, "&Cancel", Shown | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 115, 30, 50, 14},
          {1038, Button, "&Help", Shown | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 115, 55, 50, 14},
          {1090, Static, "File&name:", Hidden | WS_GROUP | SS_LEFT, -269, 8, 76, 9},
          {1152, Edit, "", Hidden | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_OEMCONVERT, -271, 20, 90, 12},
          {1120, ListBox, "",
           Hidden | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
               LBS_DISABLENOSCROLL,
           -269, 37, 90, 68},
          {1089, Static, "File &Type:", Hidden | WS_GROUP | SS_LEFT, -269, 109, 90, 9},
          {1136, ComboBox, "", Hidden | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL, -268, 121, 90, 36},
          {1040, Button, "Over&write", Hidden | WS_GROUP | BS_AUTOCHECKBOX, -263, 139, 63, 12},
      },
      0};
  ExpectDialog(Read("GetDirDialog"), want);
}

}  // namespace
