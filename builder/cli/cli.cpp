// The mksfx command line: subcommands, options and their checks, messages and exit status.
#include "cli/cli.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "cli/extract_command.h"
#include "cli/list_command.h"
#include "identity/code_page_names.h"
#include "package/installer_probe.h"
#include "package/printable.h"
#include "platform/host/host_files.h"

namespace {

constexpr const char* HelpText =
    "usage: mksfx build -o FILE [options] [-C DIR] PATH...\n"
    "       mksfx build -o FILE [options] --archive FILE.lzh\n"
    "       mksfx extract [-C DIR] [--yes] [--overwrite | --skip] [--codepage CP] INSTALLER\n"
    "       mksfx list [--codepage CP] INSTALLER\n"
    "       mksfx test [--codepage CP] INSTALLER\n"
    "       mksfx help\n"
    "       mksfx --version\n"
    "\n"
    "build: makes an installer from a copy of the stub, a settings block and an archive of the PATHs.\n"
    "  Each PATH is stored under its base name, a folder with everything below it; a PATH\n"
    "  ending in \".\" contributes its contents at the top of the archive.\n"
    "\n"
    "  -o, --output FILE       the installer to write (replaced only when everything succeeded)\n"
    "  --stub FILE             the stub to copy (default: sfx.exe beside mksfx, else the installed one in\n"
    "                          ../share/tarnwick-sfx/, else the build tree's ../win32/sfx.exe)\n"
    "  -C DIR                  change to DIR before reading the PATHs that follow\n"
    "  --archive FILE.lzh      pack this archive's entries instead of PATHs; level-0 and level-1 headers\n"
    "                          are rewritten as level 2, the compressed data is kept as it is\n"
    "  --title TEXT            window title, at most 40 bytes\n"
    "  --install-title TEXT    text above the directory field, at most 40 bytes\n"
    "  --dir DIR               proposed destination, at most 255 bytes (may begin with a macro)\n"
    "  --command CMD           command started after extraction, at most 255 bytes\n"
    "  --auto-start            press OK by itself after 700 ms\n"
    "  --overwrite             replace existing files without asking\n"
    "  --no-skip-not-older     replace existing files even when they are not older\n"
    "  --restore-attributes    give extracted files the entries' attributes\n"
    "  --check-word            begin the archive with a check word the installer verifies\n"
    "  --question TEXT         ask TEXT (Yes/No) before the dialog opens\n"
    "  --script FILE           setup script run before the dialog opens\n"
    "  --method METHOD         lh5, lh6 or lh7 compress the files, lh0 stores them (default lh7)\n"
    "  --level LEVEL           fast, normal or best: effort spent on compression (default normal)\n"
    "  --threads N             threads that compress (default: one per core)\n"
    "  --solid                 let each file's matches reach into the files before it: smaller, but only\n"
    "                          this installer can extract it, and it overwrites without asking and does\n"
    "                          not skip files that are not older (a --script may not change that)\n"
    "\n"
    "  The script holds lines \"$Key=value\" (any other line is a comment): $WindowTitle=, $InstallTitle=,\n"
    "  $Command= (the last line wins), $InstallDir= (only while no directory is set: --dir wins), and $Flag=N,\n"
    "  a decimal sum of 1 auto start, 2 overwrite without asking, 8 replace files that are not older, 16 restore\n"
    "  attributes, 8192 keep the controls enabled while auto start counts down; 256, 512, 2048 and 4096 turn\n"
    "  the first four off. The question is asked Yes/No before the dialog opens; No installs nothing.\n"
    "  A directory macro may begin --dir, $InstallDir= or a packed name: %WinDir%, %WinRoot%, %SystemDir%,\n"
    "  %WORK% (TEMP), %Search% (where the path search finds the file; names only), %ProgramFiles% (the\n"
    "  system's own: 64-bit on 64-bit Windows, though the installer is 32-bit), %LocalAppData%.\n"
    "  Files get their times; attributes only with --restore-attributes; folders get neither.\n"
    "  The installer exits 0 when it extracted nothing (a failed check, No to the question, Cancel before OK)\n"
    "  and 1 once the extraction has run.\n"
    "\n"
    "  The installer's identity (without these options the stub's resources stay as they are):\n"
    "  --codepage CP           code page of every name and text: a Windows ANSI code page (874, 932, 936, 949,\n"
    "                          950, 1250 to 1258) or utf-8 (default 1252); --archive keeps its names' bytes\n"
    "  --elevation LEVEL       admin, user or highest: the rights Windows asks for (default admin)\n"
    "  --version-info KEY=VALUE  version information, once per KEY: ProductName, ProductVersion, FileVersion,\n"
    "                          CompanyName, FileDescription, LegalCopyright, OriginalFilename, InternalName,\n"
    "                          Comments; versions are 1 to 4 numbers joined by dots\n"
    "  --icon FILE.ico         the program icon, with every image of the file\n"
    "\n"
    "  With SOURCE_DATE_EPOCH set, no time taken from a file is later than it, and the question gets it.\n"
    "\n"
    "extract: runs the installer's own checks and extraction on this machine, without Windows. Every file lands\n"
    "  below DIR (default: the current folder), whatever the names in the archive say; directory macros land in\n"
    "  named folders below DIR (C/WINDOWS, C/WINDOWS/SYSTEM, C/TEMP, C/Program Files,\n"
    "  C/Users/User/AppData/Local). Messages go to standard error as the installer words them. The command the\n"
    "  installer would start is printed, not started. No link below DIR is followed: an entry that meets one, or\n"
    "  a FIFO, device or socket, is refused.\n"
    "  -C DIR                  extract below DIR\n"
    "  --yes                   answer the installer's questions Yes (without it they are answered No)\n"
    "  --overwrite             replace existing files, whatever the installer's own setting says\n"
    "  --skip                  keep them (the default answer, said quietly)\n"
    "list: prints the settings, the identity and one line per entry: method, sizes, ratio, time, attributes, crc,\n"
    "  name.\n"
    "test: decodes every entry and checks every crc and the check word, writing nothing.\n"
    "  --codepage CP           extract, list, test: take names and texts in CP (default: the one the installer\n"
    "                          records, else 1252)\n"
    "\n"
    "exit status: 0 success, 1 a fault (the message says which), 2 a usage error\n"
    "\n"
    "examples:\n"
    "  mksfx build -o setup.exe --title \"My App\" --dir 'C:\\Program Files\\My App' -C dist .\n"
    "      everything below dist/ at the top of the installer, proposed for C:\\Program Files\\My App\n"
    "  mksfx build -o setup.exe --question \"Install the viewer?\" --command readme.txt readme.txt viewer\n"
    "      readme.txt and the folder viewer, a question first, readme.txt opened at the end\n"
    "  mksfx build -o setup.exe --check-word --archive old.lzh\n"
    "      the entries of an existing archive, guarded by a check word\n"
    "  mksfx build -o setup.exe --level best --threads 4 -C dist .\n"
    "      the smallest installer this builder makes, compressed on four threads\n"
    "  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) mksfx build -o setup.exe -C dist .\n"
    "      the same bytes on every run from the same files\n"
    "  mksfx build -o setup.exe --codepage utf-8 --icon app.ico --version-info ProductName=\"My App\" \\\n"
    "      --version-info FileVersion=1.2.0.0 -C dist .\n"
    "      names in any script, the product's own icon and name for Explorer, administrator rights asked for\n"
    "  mksfx test setup.exe && mksfx extract -C check --yes setup.exe\n"
    "      verify every entry, then see what the installer would write, below check/\n";

constexpr const char* VersionText = "mksfx (Tarnwick SFX) " SFX_VERSION "\n";

constexpr unsigned MaxThreads = 1024;

unsigned ParseThreads(const std::string& text) {
  unsigned threads = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || threads > MaxThreads) threads = MaxThreads + 1;
    else threads = threads * 10 + static_cast<unsigned>(c - '0');
  }
  if (text.empty() || threads == 0 || threads > MaxThreads)
    throw std::invalid_argument("--threads takes a number from 1 to " + std::to_string(MaxThreads) + ", not '" + text + "'");
  return threads;
}

struct OptionRule {
  const char* LongName;   // without the leading "--"; nullptr for a short-only option
  char ShortName;         // 0 when there is none
  bool TakesValue;
  bool ValueIsPath;       // a path may not be empty
  void (*Apply)(BuildRequest& request, const std::string& value);
};

constexpr OptionRule BuildOptions[] = {
    {"output", 'o', true, true, [](BuildRequest& r, const std::string& v) { r.OutputPath = v; }},
    {"stub", 0, true, true, [](BuildRequest& r, const std::string& v) { r.StubPath = v; }},
    {"archive", 0, true, true, [](BuildRequest& r, const std::string& v) { r.ArchivePath = v; }},
    {"script", 0, true, true, [](BuildRequest& r, const std::string& v) { r.ScriptPath = v; }},
    {"question", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Question = v; }},
    {"title", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Settings.Title = v; }},
    {"install-title", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Settings.InstallTitle = v; }},
    {"dir", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Settings.InstallDir = v; }},
    {"command", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Settings.Command = v; }},
    {"auto-start", 0, false, false,
     [](BuildRequest& r, const std::string&) { r.Settings.SettingsFlags |= FlagAutoStart; }},
    {"overwrite", 0, false, false,
     [](BuildRequest& r, const std::string&) { r.Settings.SettingsFlags |= FlagOverwriteWithoutAsking; }},
    {"no-skip-not-older", 0, false, false,
     [](BuildRequest& r, const std::string&) { r.Settings.SettingsFlags |= FlagNoSkipNotOlder; }},
    {"restore-attributes", 0, false, false,
     [](BuildRequest& r, const std::string&) { r.Settings.RestoreAttributes = 1; }},
    {"check-word", 0, false, false, [](BuildRequest& r, const std::string&) { r.CheckWord = true; }},
    {"method", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Encoder.MethodDigit = ParseMethod(v); }},
    {"level", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Encoder.Level = ParseLevel(v); }},
    {"threads", 0, true, false, [](BuildRequest& r, const std::string& v) { r.Threads = ParseThreads(v); }},
    {"solid", 0, false, false, [](BuildRequest& r, const std::string&) { r.Encoder.Solid = true; }},
    {"codepage", 0, true, false, [](BuildRequest& r, const std::string& v) { r.CodePage = ParseCodePage(v); }},
    {"elevation", 0, true, false,
     [](BuildRequest& r, const std::string& v) { r.Elevation = ParseExecutionLevel(v); }},
    {"version-info", 0, true, false,
     [](BuildRequest& r, const std::string& v) { r.VersionInfo.push_back(ParseVersionArgument(v)); }},
    {"icon", 0, true, true, [](BuildRequest& r, const std::string& v) { r.IconPath = v; }},
};

[[noreturn]] void Refuse(const std::string& problem) { throw std::invalid_argument(problem); }

const OptionRule* FindLong(const std::string& name) {
  for (const OptionRule& rule : BuildOptions)
    if (rule.LongName != nullptr && name == rule.LongName) return &rule;
  return nullptr;
}

const OptionRule* FindShort(char name) {
  for (const OptionRule& rule : BuildOptions)
    if (rule.ShortName == name) return &rule;
  return nullptr;
}

// SOURCE_DATE_EPOCH as reproducible-builds.org defines it: decimal seconds since 1970. Unset or empty means none;
// anything else that is no such count fits no entry header and is refused.
std::optional<uint32_t> SourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (value == nullptr || *value == 0) return std::nullopt;
  const char* end = value + std::strlen(value);
  uint32_t seconds = 0;
  const std::from_chars_result read = std::from_chars(value, end, seconds);
  if (read.ec != std::errc() || read.ptr != end)
    Refuse("SOURCE_DATE_EPOCH=" + std::string(value) + " is no count of seconds from 1970 to 2106-02-07");
  return seconds;
}

bool IsFile(const std::string& path) {
  const std::optional<os::FileStatus> status = os::StatusOf(path);
  return status && status->Kind == os::FileKind::File;
}

// extract, list and test: options, then exactly one installer.
int RunCheckCommand(const std::string& command, const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  ExtractRequest request;
  bool existingChosen = false;
  std::vector<std::string> installers;
  const bool extracting = command == "extract";
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() < 2 || argument[0] != '-') {
      installers.push_back(argument);
    } else if (extracting && argument == "-C") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) Refuse("option -C needs a non-empty path");
      request.Folder = arguments[++i];
    } else if (argument == "--codepage") {
      if (i + 1 >= arguments.size()) Refuse("option --codepage needs a value");
      request.CodePage = ParseCodePage(arguments[++i]);
    } else if (extracting && argument == "--yes") {
      request.AnswerYes = true;
    } else if (extracting && (argument == "--overwrite" || argument == "--skip")) {
      if (existingChosen) Refuse("--overwrite and --skip exclude each other");
      existingChosen = true;
      request.Existing = argument == "--overwrite" ? ExistingFiles::Overwrite : ExistingFiles::Skip;
    } else {
      Refuse("unknown option " + argument + " (see mksfx help)");
    }
  }
  if (installers.size() != 1) Refuse("name exactly one installer (see mksfx help)");
  request.InstallerPath = installers[0];
  if (!IsFile(request.InstallerPath)) {
    err << "mksfx " << command << ": " << Printable(request.InstallerPath) << ": not a readable regular file\n";
    return 1;
  }
  if (const std::optional<std::string> problem = InstallerProblem(request.InstallerPath)) {
    err << "mksfx " << command << ": " << Printable(request.InstallerPath) << " is not an installer: " << *problem
        << "\n";
    return 1;
  }
  if (extracting) return RunExtract(request, out, err);
  return command == "list" ? RunList(request.InstallerPath, request.CodePage, out, err)
                           : RunTest(request.InstallerPath, request.CodePage, out, err);
}

}  // namespace

BuildRequest ParseBuildArguments(const std::vector<std::string>& arguments, const std::string& defaultStub) {
  BuildRequest request;
  request.StubPath = defaultStub;
  std::string changedFolder;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      request.Paths.push_back({changedFolder, argument});
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // -C is the one option that acts on the arguments after it rather than on the request.
    const bool isLong = argument.compare(0, 2, "--") == 0;
    const size_t equals = isLong ? argument.find('=') : std::string::npos;
    const std::string name = isLong ? argument.substr(2, equals - 2) : argument.substr(1);
    const std::string shown = isLong ? "--" + name : argument;
    const OptionRule* rule = isLong ? FindLong(name) : (name.size() == 1 ? FindShort(name[0]) : nullptr);
    const bool isChangeFolder = !isLong && name == "C";
    if (rule == nullptr && !isChangeFolder) Refuse("unknown option " + shown + " (see mksfx help)");
    const bool takesValue = isChangeFolder || rule->TakesValue;
    std::string value;
    if (equals != std::string::npos) {
      if (!takesValue) Refuse("option " + shown + " takes no value");
      value = argument.substr(equals + 1);
    } else if (takesValue) {
      if (i + 1 >= arguments.size()) Refuse("option " + shown + " needs a value");
      value = arguments[++i];
    }
    if ((isChangeFolder || rule->ValueIsPath) && value.empty()) Refuse("option " + shown + " needs a non-empty path");
    if (isChangeFolder)
      changedFolder = JoinPath(changedFolder, value);
    else
      rule->Apply(request, value);
  }
  return request;
}

std::string DefaultStubPath(const std::string& programFolder) {
  // The install step (cmake/host.cmake) puts mksfx in bin and the stub in share/tarnwick-sfx.
  for (const char* place : {"/sfx.exe", "/../share/tarnwick-sfx/sfx.exe"})
    if (IsFile(programFolder + place)) return programFolder + place;
  return programFolder + "/../win32/sfx.exe";
}

int RunMksfx(const std::vector<std::string>& arguments, const std::string& programFolder, std::ostream& out,
             std::ostream& err, bool terminal) {
  if (arguments.empty()) {
    err << "mksfx: no subcommand given\n" << HelpText;
    return 2;
  }
  const std::string& command = arguments[0];
  if (command == "help" || command == "--help" || command == "-h") {
    out << HelpText;
    return 0;
  }
  if (command == "--version") {
    out << VersionText;
    return 0;
  }
  if (command == "extract" || command == "list" || command == "test") {
    try {
      return RunCheckCommand(command, {arguments.begin() + 1, arguments.end()}, out, err);
    } catch (const std::invalid_argument& error) {
      err << "mksfx " << command << ": " << error.what() << "\n";
      return 2;
    }
  }
  if (command != "build") {
    err << "mksfx: unknown subcommand '" << command << "' (see mksfx help)\n";
    return 2;
  }
  try {
    BuildRequest request =
        ParseBuildArguments({arguments.begin() + 1, arguments.end()}, DefaultStubPath(programFolder));
    request.SourceDateEpoch = SourceDateEpoch();
    if (terminal) request.Progress = &err;
    const BuildSummary summary = RunBuild(request);
    for (const std::string& note : summary.Notes) out << "mksfx: " << Printable(note) << "\n";
    out << "mksfx: wrote " << request.OutputPath << ": " << summary.Entries << (summary.Entries == 1 ? " entry, " : " entries, ") << summary.InstallerBytes
        << " bytes (archive of " << summary.ArchiveBytes << " bytes at offset " << summary.ArchiveOffset << ")\n";
    return 0;
  } catch (const std::invalid_argument& error) {
    err << "mksfx build: " << error.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    err << "mksfx build: " << error.what() << "\n";
    return 1;
  }
}
