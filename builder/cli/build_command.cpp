// `mksfx build`: packs the chosen paths (or an existing archive) behind a copy of the stub.
#include "cli/build_command.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "cli/host_session.h"
#include "cli/progress_meter.h"
#include "common/text.h"
#include "format/format.h"
#include "identity/code_page_names.h"
#include "identity/resources.h"
#include "identity/stub_identity.h"
#include "package/archive_import.h"
#include "package/entry_packer.h"
#include "package/lzh_writer.h"
#include "package/solid_order.h"
#include "package/source_file.h"
#include "platform/host/host_files.h"
#include "settings/setup_script.h"
#include "state/work_area.h"

namespace {

constexpr size_t CheckWordSize = 2;
const Bytes EndMarker(EndMarkerSize, 0);

[[noreturn]] void Fail(const std::string& problem) { throw std::runtime_error(problem); }

// The whole file, of the size that was seen; a file that changed since is refused.
Bytes ReadWholeFile(const std::string& path, uint64_t expectedSize) {
  SourceFile file(path, expectedSize);
  Bytes data;
  file.Read(data, static_cast<size_t>(expectedSize));
  return data;
}

os::FileStatus StatusOfRegularFile(const std::string& path) {
  const std::optional<os::FileStatus> status = os::StatusOf(path);
  if (!status) Fail(path + ": " + os::LastProblem());
  if (status->Kind != os::FileKind::File) Fail(path + ": not a regular file");
  return *status;
}

Bytes ReadWholeFile(const std::string& path) { return ReadWholeFile(path, StatusOfRegularFile(path).Size); }

// SOURCE_DATE_EPOCH limits the times taken from files, as reproducible builds expect of archivers (tar's
// --clamp-mtime does the same): files made during a build get its time, older files keep theirs.
uint32_t Clamped(uint32_t seconds, const std::optional<uint32_t>& epoch) {
  return epoch ? std::min(seconds, *epoch) : seconds;
}

void ClampTimes(std::vector<SourceItem>& items, const std::optional<uint32_t>& epoch) {
  for (SourceItem& item : items) {
    if (epoch && item.ModifiedSeconds > *epoch) item.ModifiedSeconds = *epoch;
  }
}

PackSource SourceFor(const SourceItem& item) {
  PackSource source;
  source.Entry = item.IsDirectory
                     ? MakeDirectoryEntry(item.DirName, item.ModifiedSeconds, item.Attributes)
                     : MakeFileEntry(item.DirName, item.FileName, {}, item.ModifiedSeconds, item.Attributes);
  if (!item.IsDirectory) source.Path = item.SourcePath;
  source.Size = item.Size;
  return source;
}

PackSource SourceFor(LzhEntry entry) {
  PackSource source;
  source.Size = entry.Data.size();
  source.Entry = std::move(entry);
  return source;
}

// A solid installer decodes every entry in order: a script that makes the installer ask before overwriting, or skip
// files that are not older, would leave entries undecoded and the window out of step. The installer's own
// interpreter reads the script, as it will on Windows.
void CheckScriptKeepsEveryEntry(const std::string& path, const Bytes& script, uint32_t codePage) {
  HostSession session(path, codePage);
  CopyText(Work->ScriptText, std::string(script.begin(), script.end()).c_str(), sizeof Work->ScriptText);
  OverwriteWithoutAsking = true;
  SkipNotOlder = false;
  RunSetupScript();
  if (!OverwriteWithoutAsking || SkipNotOlder)
    Fail(path + ": the script turns " + (OverwriteWithoutAsking ? "\"skip not older\" on" : "\"overwrite without asking\" off") +
         " ($Flag= with 0x0800 or 0x0200), which --solid cannot allow: a solid installer must extract every entry");
}

uint32_t CodePageOf(const BuildRequest& request) { return request.CodePage.value_or(DefaultCodePage); }

// A text the installer shows or runs, in its code page; what does not fit is refused through fail, naming what.
template <typename Failure>
Bytes InstallerText(const BuildRequest& request, const std::string& text, const std::string& what) {
  const std::optional<std::string> converted = HostToCodePage(text, CodePageOf(request));
  if (!converted) throw Failure(what + " " + CannotHoldText(text, CodePageOf(request)));
  return Bytes(converted->begin(), converted->end());
}

// The "$" and "!" entries, in that order, so that the script may change the question's caption. The question has
// no file to take a time from: it gets SOURCE_DATE_EPOCH, else the newest time of the other entries, never the
// clock's, so that the same input makes the same installer.
std::vector<LzhEntry> ReservedEntries(const BuildRequest& request, const std::vector<SourceItem>& items) {
  std::vector<LzhEntry> entries;
  uint32_t newest = 0;
  for (const SourceItem& item : items) newest = std::max(newest, item.ModifiedSeconds);
  if (request.ScriptPath) {
    const os::FileStatus info = StatusOfRegularFile(*request.ScriptPath);
    // A character of the host may take fewer bytes in the code page; the limit holds for what is stored.
    if (info.Size > 4 * MaxScriptLength)
      Fail(*request.ScriptPath + ": script is " + std::to_string(info.Size) + " bytes, at most " +
           std::to_string(MaxScriptLength) + " are read by the installer");
    const Bytes hostScript = ReadWholeFile(*request.ScriptPath, info.Size);
    const Bytes script = InstallerText<std::runtime_error>(request, std::string(hostScript.begin(), hostScript.end()),
                                                           *request.ScriptPath + ": script");
    if (script.size() > MaxScriptLength)
      Fail(*request.ScriptPath + ": script is " + std::to_string(script.size()) + " bytes, at most " +
           std::to_string(MaxScriptLength) + " are read by the installer");
    for (uint8_t byte : script)
      if (byte == 0) Fail(*request.ScriptPath + ": script holds a zero byte, which would end it early");
    if (request.Encoder.Solid) CheckScriptKeepsEveryEntry(*request.ScriptPath, script, CodePageOf(request));
    const uint32_t time = Clamped(UnixSecondsOf(*request.ScriptPath, info.ModifiedSeconds), request.SourceDateEpoch);
    newest = std::max(newest, time);
    entries.push_back(MakeFileEntry("", "$", script, time));
  }
  if (request.Question) {
    const Bytes question = InstallerText<std::runtime_error>(request, *request.Question, "question");
    if (question.size() > MaxQuestionLength)
      Fail("question is " + std::to_string(question.size()) + " bytes, at most " + std::to_string(MaxQuestionLength) +
           " are shown by the installer");
    entries.push_back(MakeFileEntry("", "!", question, request.SourceDateEpoch.value_or(newest)));
  }
  return entries;
}

// The settings in the installer's code page, with the check word's flag.
InstallerSettings SettingsFor(const BuildRequest& request) {
  InstallerSettings settings = request.Settings;
  for (auto [field, what] : {std::pair{&settings.Title, "title"}, {&settings.InstallTitle, "install title"},
                             {&settings.InstallDir, "install directory"}, {&settings.Command, "command"}}) {
    const Bytes converted = InstallerText<std::invalid_argument>(request, *field, what);
    field->assign(converted.begin(), converted.end());
  }
  if (request.CheckWord) settings.SettingsFlags |= FlagCheckWord;
  if (request.Encoder.Solid) settings.SettingsFlags |= FlagOverwriteWithoutAsking | FlagNoSkipNotOlder;
  return settings;
}

void CheckRequest(const BuildRequest& request) {
  if (request.OutputPath.empty()) Fail("no output file: give -o FILE");
  if (request.ArchivePath && !request.Paths.empty()) Fail("--archive and paths to pack exclude each other");
  if (request.ArchivePath && (request.Question || request.ScriptPath))
    Fail("--archive appends an archive as it is; --question and --script cannot be added to it");
  if (!request.ArchivePath && request.Paths.empty()) Fail("nothing to pack: name paths or give --archive");
  if (request.Encoder.Solid && request.ArchivePath) Fail("--solid compresses the files itself; --archive appends an archive as it is");
  if (request.Encoder.Solid && request.Encoder.MethodDigit == '0') Fail("--solid needs a method that compresses: lh5, lh6 or lh7");
  MakeSettingsBlock(SettingsFor(request), 0);  // a field that does not fit fails before any work
}

bool IdentityRequested(const BuildRequest& request) {
  return request.CodePage || request.Elevation || !request.VersionInfo.empty() || request.IconPath;
}

std::vector<IconImage> ReadIcon(const std::string& path) {
  const uint64_t size = StatusOfRegularFile(path).Size;
  if (size > MaxResourceBytes) Fail(path + ": larger than the " + std::to_string(MaxResourceBytes >> 20) + " MiB an icon may take");
  try {
    return ReadIconFile(ReadWholeFile(path, size));
  } catch (const std::runtime_error& error) {
    Fail(path + ": " + error.what());
  }
}

// The stub as the installer begins with it: its own resources, or those the request's identity asks for.
Bytes StubFor(const BuildRequest& request) {
  Bytes stub = ReadStub(request.StubPath);
  if (!IdentityRequested(request)) return stub;
  IdentityRequest identity;
  identity.CodePage = CodePageOf(request);
  identity.Level = request.Elevation.value_or(ExecutionLevel::RequireAdministrator);
  if (!request.VersionInfo.empty()) identity.Version = MakeVersionInfo(request.VersionInfo);
  if (request.IconPath) identity.Icon = ReadIcon(*request.IconPath);
  try {
    return ApplyIdentity(stub, identity);
  } catch (const std::runtime_error& error) {
    Fail(request.StubPath + ": " + error.what());
  }
}

Bytes CheckWordBytes(uint16_t word) { return Bytes{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)}; }

// An archive given with --archive, read whole, checked header by header and brought to level 2.
ImportedArchive ReadExistingArchive(const std::string& path) {
  const Bytes archive = ReadWholeFile(path);
  try {
    return ImportArchive(archive);
  } catch (const std::runtime_error& error) {
    Fail(path + ": " + error.what());
  }
}

// Whatever followed the archive's own end marker is left out.
BuildSummary AppendExistingArchive(const ImportedArchive& archive, const std::string& path, bool checkWord,
                                   InstallerWriter& writer) {
  BuildSummary summary;
  summary.Entries = archive.Headers.size();
  summary.CheckWord = CheckWordOf(archive.Headers);
  CheckInstallerSize(writer, (checkWord ? CheckWordSize : 0) + archive.Entries.size(), path);
  if (checkWord) writer.Append(CheckWordBytes(summary.CheckWord));
  writer.Append(archive.Entries);
  writer.Append(EndMarker);
  return summary;
}

BuildSummary AppendNewArchive(const BuildRequest& request, const std::vector<PackSource>& sources,
                              InstallerWriter& writer) {
  uint64_t dataBytes = 0;
  for (const PackSource& source : sources) dataBytes += source.Size;
  std::optional<uint64_t> checkWordAt;
  if (request.CheckWord) checkWordAt = writer.Reserve(CheckWordSize);  // filled once every data CRC is known
  ThreadPool pool(request.Threads);
  ProgressMeter meter(request.Progress, sources.size(), dataBytes);
  const PackedEntries packed = PackEntries(sources, PackOptions{request.Encoder}, pool,
                                           [&meter](const PackProgress& progress) { meter.Show(progress); }, writer);
  writer.Append(EndMarker);
  if (checkWordAt) writer.Fill(*checkWordAt, CheckWordBytes(packed.CheckWord));
  BuildSummary summary;
  summary.Entries = packed.Entries;
  summary.CheckWord = packed.CheckWord;
  return summary;
}

BuildSummary Finish(InstallerWriter& writer, BuildSummary summary) {
  summary.ArchiveOffset = writer.ArchiveOffset();
  summary.InstallerBytes = writer.Size();
  summary.ArchiveBytes = writer.Size() - writer.ArchiveOffset();
  writer.Commit();
  return summary;
}

// The file at path, when there is one: two paths, or a path and a hard link, name the same file exactly when their
// identities are equal.
std::optional<os::FileIdentity> IdentityOf(const std::string& path) {
  const std::optional<os::FileStatus> status = os::StatusOf(path);
  if (!status) return std::nullopt;
  return status->Identity;
}

// The output is never one of the files named as inputs: writing it would replace what is being read.
void RefuseOutputAsInput(const BuildRequest& request) {
  const std::optional<os::FileIdentity> output = IdentityOf(request.OutputPath);
  if (!output) return;
  std::vector<std::string> inputs = {request.StubPath};
  if (request.ArchivePath) inputs.push_back(*request.ArchivePath);
  if (request.ScriptPath) inputs.push_back(*request.ScriptPath);
  for (const PathArgument& path : request.Paths) inputs.push_back(JoinPath(path.BaseDir, path.Path));
  for (const std::string& input : inputs)
    if (IdentityOf(input) == output)
      throw std::invalid_argument("the output " + request.OutputPath + " is the input " + input);
}

// An earlier installer at the output's path inside a folder being packed is left out of the new one.
std::vector<std::string> LeaveOutTheOutput(std::vector<SourceItem>& items, const std::string& outputPath) {
  const std::optional<os::FileIdentity> output = IdentityOf(outputPath);
  std::vector<std::string> notes;
  if (!output) return notes;
  std::erase_if(items, [&](const SourceItem& item) {
    const bool isOutput = !item.IsDirectory && IdentityOf(item.SourcePath) == output;
    if (isOutput) notes.push_back("left out " + item.SourcePath + ": it is the output");
    return isOutput;
  });
  return notes;
}

}  // namespace

BuildSummary RunBuild(const BuildRequest& request) {
  CheckRequest(request);
  RefuseOutputAsInput(request);
  // Inputs are read and checked before the temporary file appears beside the output, which may lie inside a
  // folder being packed: the scan must never see it.
  if (request.ArchivePath) {
    const ImportedArchive archive = ReadExistingArchive(*request.ArchivePath);
    InstallerWriter writer(StubFor(request), request.OutputPath, SettingsFor(request));
    return Finish(writer, AppendExistingArchive(archive, *request.ArchivePath, request.CheckWord, writer));
  }
  std::vector<SourceItem> items = ScanPaths(request.Paths, CodePageOf(request));
  const std::vector<std::string> notes = LeaveOutTheOutput(items, request.OutputPath);
  ClampTimes(items, request.SourceDateEpoch);
  if (request.Encoder.Solid) items = SolidOrder(std::move(items));
  std::vector<PackSource> sources;
  for (LzhEntry& entry : ReservedEntries(request, items)) sources.push_back(SourceFor(std::move(entry)));
  for (const SourceItem& item : items) sources.push_back(SourceFor(item));
  InstallerWriter writer(StubFor(request), request.OutputPath, SettingsFor(request));
  BuildSummary summary = Finish(writer, AppendNewArchive(request, sources, writer));
  summary.Notes = notes;
  return summary;
}
