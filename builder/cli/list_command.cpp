// `mksfx list`: an installer's settings, its identity, one line per entry, and its question and script texts.
#include "cli/list_command.h"

#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "archive/entry_data.h"
#include "archive/entry_header.h"
#include "archive/walk.h"
#include "cli/host_session.h"
#include "cli/installer_identity.h"
#include "format/crc16.h"
#include "identity/code_page_names.h"
#include "identity/pe_format.h"
#include "package/printable.h"
#include "platform/host/host_calendar.h"
#include "platform/host/host_control.h"
#include "settings/settings.h"

namespace {

std::string Printf(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

std::string YesNo(bool on) { return on ? "on" : "off"; }

void ListSettings(const HostSession& session, const std::string& installerPath, std::ostream& out) {
  const SettingsBlock& settings = Work->Settings;
  const uint8_t flags = settings.SettingsFlags;
  out << "installer:       " << Printable(installerPath) << "\n"
      << "archive offset:  " << settings.ArchiveOffset << "\n"
      << "window title:    \"" << session.Shown(Work->WindowTitle) << "\"\n"
      << "install title:   \"" << session.Shown(Work->InstallTitle) << "\"\n"
      << "directory:       \"" << session.Shown(settings.InstallDir) << "\"\n"
      << "command:         \"" << session.Shown(settings.Command) << "\"\n"
      << "auto start:      " << YesNo(flags & FlagAutoStart) << "\n"
      << "overwrite:       " << YesNo(flags & FlagOverwriteWithoutAsking) << " (without asking)\n"
      << "skip not older:  " << YesNo((flags & FlagNoSkipNotOlder) == 0) << "\n"
      << "restore attrs:   " << YesNo(settings.RestoreAttributes != 0) << "\n";
}

std::string CodePageSource(const InstallerIdentityReading& reading) {
  if (reading.CodePageGiven) return "given with --codepage";
  if (reading.Identity && reading.Identity->RecordedCodePage) return "recorded in the installer";
  if (reading.CodePage == CodePageUtf8) return "the manifest's active code page";
  return "the default: the installer records none";
}

// The loader's protections the image asks for; a stub given with --stub may lack them. ASLR needs the relocations.
std::string Hardening(const InstallerIdentity& identity) {
  const uint16_t marks = identity.DllCharacteristics;
  const char* aslr = (marks & DllDynamicBase) == 0 ? "off" : identity.Relocatable ? "on" : "off (no relocations)";
  return std::string("ASLR ") + aslr + ", NX " + YesNo(marks & DllNxCompatible) + ", TS-aware " +
         YesNo(marks & DllTerminalServerAware);
}

// The manifest's execution level, the version information, the program icon's images and the loader's marks.
void ListIdentity(const InstallerIdentityReading& reading, std::ostream& out) {
  out << "code page:       " << CodePageName(reading.CodePage) << " (" << CodePageSource(reading) << ")\n";
  if (!reading.Identity) {
    out << "identity:        unreadable: " << Printable(reading.Problem) << "\n";
    return;
  }
  const InstallerIdentity& identity = *reading.Identity;
  out << "execution level: "
      << (!identity.Manifest ? "none (no manifest)"
          : identity.Manifest->ExecutionLevel.empty() ? "none (the manifest asks for none)"
                                                     : Printable(identity.Manifest->ExecutionLevel))
      << "\n";
  if (identity.Version) {
    out << "version:         file " << DottedVersion(identity.Version->FileVersion) << ", product "
        << DottedVersion(identity.Version->ProductVersion) << "\n";
    for (const VersionString& entry : identity.Version->Strings)
      out << Printf("  %-18s", (Printable(entry.Key) + ":").c_str()) << "\"" << Printable(Utf16ToHost(entry.Value)) << "\"\n";
  } else {
    out << "version:         none\n";
  }
  std::string icon;
  for (const IconGroupEntry& image : identity.Icon)
    icon += (icon.empty() ? "" : ", ") + Printf("%ux%u %u-bit", image.Width, image.Height, image.BitCount);
  out << "icon:            " << (icon.empty() ? "none" : icon) << "\n"
      << "hardening:       " << Hardening(identity) << "\n";
}

std::string TimeText(uint32_t unixSeconds) {
  const CalendarRecord calendar = os::CalendarOf(unixSeconds);
  return Printf("%04u-%02u-%02u %02u:%02u:%02u", calendar.wYear, calendar.wMonth, calendar.wDay, calendar.wHour,
                calendar.wMinute, calendar.wSecond);
}

std::string AttributeText(uint16_t attributes) {
  std::string text = "-----";
  const char letters[] = "RHSDA";
  const uint16_t bits[] = {0x01, 0x02, 0x04, 0x10, 0x20};
  for (int i = 0; i < 5; ++i)
    if (attributes & bits[i]) text[i] = letters[i];
  return text;
}

std::string EntryLine(const HostSession& session) {
  const EntryHeader& entry = Work->Entry;
  const uint32_t packed = entry.CompressedSize;
  const uint32_t size = entry.UncompressedSize;
  const std::string ratio = size == 0 ? "   -" : Printf("%3u%%", static_cast<unsigned>(uint64_t{packed} * 100 / size));
  return Printf("%.5s %10" PRIu32 " %10" PRIu32 " %s  %s  %s  %04X  ", entry.MethodId, packed, size, ratio.c_str(),
                TimeText(entry.WriteTime).c_str(), AttributeText(entry.Attributes).c_str(), entry.DataCrc) +
         session.Shown(Work->EntryName);
}

// A captured "!" or "$" text, one line of it to an output line, each in quotes so that blanks at either end show.
void ListText(const HostSession& session, const char* label, const std::string& text, std::ostream& out) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      lines.back() += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (i + 1 < text.size()) lines.emplace_back();
  }
  for (size_t i = 0; i < lines.size(); ++i)
    out << Printf("%-17s", i == 0 ? label : "") << "\"" << session.Shown(lines[i]) << "\"\n";
}

// Lists the headers as the walk reads them, passing over every entry's data but the question's and the script's,
// which are shown after the entries as the installer reads them; false after a report.
bool ListEntries(const HostSession& session, std::ostream& out) {
  if (!OpenArchive()) return false;
  ReadCheckWord();
  BuildCrcTable(Work->CrcTable);
  out << "method     packed   unpacked ratio  time (UTC)           attrs  crc   name\n";
  uint16_t checkWord = 0;
  unsigned entries = 0;
  std::vector<std::pair<uint8_t, std::string>> texts;
  HeaderResult result;
  while ((result = ReadEntryHeader()) == HeaderResult::Entry) {
    out << EntryLine(session) << "\n";
    checkWord ^= Work->Entry.DataCrc;
    ++entries;
    const uint8_t mode = CaptureModeOfEntry();
    if (mode != CaptureNone) {
      if (!CaptureEntryText(mode)) return false;
      texts.emplace_back(mode, mode == CapturePrompt ? Work->ScratchText : Work->ScriptText);
    } else if (!SkipEntryData()) {
      return false;
    }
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
  for (const auto& [mode, text] : texts)
    ListText(session, mode == CapturePrompt ? "question (\"!\"):" : "script (\"$\"):", text, out);
  return true;
}

}  // namespace

int RunList(const std::string& installerPath, std::optional<uint32_t> codePage, std::ostream& out, std::ostream& err) {
  const InstallerIdentityReading identity = ReadInstallerIdentity(installerPath, codePage);
  HostSession session(installerPath, identity.CodePage);
  host::SetMessageHook([&session, &err](const host::RecordedMessage& message) {
    err << "mksfx: " << session.Worded(message.text) << "\n";
    return MessageAnswer::Ok;
  });
  GetModulePath(nullptr, Work->ModulePath, sizeof Work->ModulePath);
  ReadSettings();
  ListSettings(session, installerPath, out);
  ListIdentity(identity, out);
  return session.Run([&session, &out] { return ListEntries(session, out); });
}
