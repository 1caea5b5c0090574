// `mksfx list`: an installer's settings and one line per entry, read by the stub's own header code.
#include "cli/list_command.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "archive/entry_data.h"
#include "archive/entry_header.h"
#include "archive/walk.h"
#include "cli/host_session.h"
#include "format/crc16.h"
#include "package/printable.h"
#include "platform/posix/host_control.h"
#include "settings/settings.h"

namespace {

std::string Printf(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

std::string YesNo(bool on) { return on ? "on" : "off"; }

void ListSettings(const std::string& installerPath, std::ostream& out) {
  const SettingsBlock& settings = Work->Settings;
  const uint8_t flags = settings.SettingsFlags;
  out << "installer:       " << Printable(installerPath) << "\n"
      << "archive offset:  " << settings.ArchiveOffset << "\n"
      << "window title:    \"" << Printable(Work->WindowTitle) << "\"\n"
      << "install title:   \"" << Printable(Work->InstallTitle) << "\"\n"
      << "directory:       \"" << Printable(settings.InstallDir) << "\"\n"
      << "command:         \"" << Printable(settings.Command) << "\"\n"
      << "auto start:      " << YesNo(flags & FlagAutoStart) << "\n"
      << "overwrite:       " << YesNo(flags & FlagOverwriteWithoutAsking) << " (without asking)\n"
      << "skip not older:  " << YesNo((flags & FlagNoSkipNotOlder) == 0) << "\n"
      << "restore attrs:   " << YesNo(settings.RestoreAttributes != 0) << "\n";
}

std::string TimeText(uint32_t unixSeconds) {
  const time_t seconds = unixSeconds;
  tm calendar{};
  gmtime_r(&seconds, &calendar);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &calendar);
  return text;
}

std::string AttributeText(uint16_t attributes) {
  std::string text = "-----";
  const char letters[] = "RHSDA";
  const uint16_t bits[] = {0x01, 0x02, 0x04, 0x10, 0x20};
  for (int i = 0; i < 5; ++i)
    if (attributes & bits[i]) text[i] = letters[i];
  return text;
}

std::string EntryLine() {
  const uint8_t* header = Work->HeaderBuffer;
  const uint32_t packed = ReadU32(header + CompressedSizeOffset);
  const uint32_t size = ReadU32(header + UncompressedSizeOffset);
  const std::string ratio = size == 0 ? "   -" : Printf("%3u%%", static_cast<unsigned>(uint64_t{packed} * 100 / size));
  return Printf("%.5s %10" PRIu32 " %10" PRIu32 " %s  %s  %s  %04X  ", reinterpret_cast<const char*>(header) + 2,
                packed, size, ratio.c_str(), TimeText(Work->WriteTime).c_str(),
                AttributeText(Work->EntryAttributes).c_str(), ReadU16(header + DataCrcOffset)) +
         Printable(Work->EntryName);
}

// Lists the headers as the walk reads them, passing over every entry's data; false after a report.
bool ListEntries(std::ostream& out) {
  if (!OpenArchive()) return false;
  ReadCheckWord();
  BuildCrcTable(Work->CrcTable);
  out << "method     packed   unpacked ratio  time (UTC)           attrs  crc   name\n";
  uint16_t checkWord = 0;
  unsigned entries = 0;
  HeaderResult result;
  while ((result = ReadEntryHeader()) == HeaderResult::Entry) {
    out << EntryLine() << "\n";
    checkWord ^= ReadU16(Work->HeaderBuffer + DataCrcOffset);
    ++entries;
    if (!SkipEntryData()) return false;
    ReleaseMemory(Work->HeaderBuffer);
    Work->HeaderBuffer = nullptr;
  }
  if (result == HeaderResult::Failed) return false;
  out << entries << (entries == 1 ? " entry" : " entries") << "\n";
  if (Work->Settings.SettingsFlags & FlagCheckWord)
    out << Printf("check word:      %04X, the entries give %04X: ", Work->CheckWord, checkWord)
        << (Work->CheckWord == checkWord ? "matches" : "DIFFERS") << "\n";
  else
    out << "check word:      none\n";
  return true;
}

}  // namespace

int RunList(const std::string& installerPath, std::ostream& out, std::ostream& err) {
  HostSession session(installerPath);
  host::SetMessageHook([&session, &err](const host::RecordedMessage& message) {
    err << "mksfx: " << session.Worded(message.text) << "\n";
    return MessageAnswer::Ok;
  });
  GetModulePath(nullptr, Work->ModulePath, sizeof Work->ModulePath);
  ReadSettings();
  ListSettings(installerPath, out);
  return ListEntries(out) ? 0 : 1;
}
