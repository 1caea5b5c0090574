// `mksfx extract` and `mksfx test`: an installer's scan and extraction run by the stub's own core on the host.
#include "cli/extract_command.h"

#include <string_view>

#include "archive/walk.h"
#include "cli/host_session.h"
#include "cli/installer_identity.h"
#include "package/printable.h"
#include "platform/host/host_control.h"
#include "platform/host/host_files.h"
#include "platform/host/host_state.h"
#include "platform/resource_ids.h"
#include "startup/startup.h"

namespace {

struct RunCounts {
  unsigned Entries = 0;
  bool QuestionRefused = false;
};

// Every message box goes to err in the stub's own words; questions get the answers the options chose.
void AnswerMessages(const HostSession& session, const ExtractRequest& request, RunCounts& counts, std::ostream& err) {
  host::SetMessageHook([&session, &request, &counts, &err](const host::RecordedMessage& message) {
    switch (message.kind) {
      case MessageKind::ArchiveQuestion:
        err << "mksfx: the installer asks: " << session.Worded(message.text) << "\n";
        if (request.AnswerYes) {
          err << "mksfx: answered Yes\n";
          return MessageAnswer::Yes;
        }
        err << "mksfx: answered No (give --yes to answer Yes)\n";
        counts.QuestionRefused = true;
        return MessageAnswer::No;
      case MessageKind::OverwriteQuestion:
        if (request.Existing == ExistingFiles::Overwrite) return MessageAnswer::Yes;
        err << "mksfx: " << session.Worded(message.text) << " answered No: the file is kept"
            << (request.Existing == ExistingFiles::AnswerNo ? " (give --overwrite to replace it)" : "") << "\n";
        return MessageAnswer::No;
      case MessageKind::Error:
      case MessageKind::Warning: break;
    }
    err << "mksfx: " << session.Worded(message.text) << "\n";
    return MessageAnswer::Ok;
  });
}

// What the host platform calls a link (POSIX's symbolic links; Windows' reparse points), as against a special file.
bool IsLink(std::string_view what) {
  return what == "a symbolic link" || what == "a junction" || what == "a reparse point";
}

// A link or a special file met below the folder, named once for the entry that met it.
void ReportRefusals(const HostSession& session, std::ostream& err) {
  host::SetRefusalHook([&session, &err, last = std::string()](const std::string& met, const char* what) mutable {
    const std::string entry = Work->OutputPath;
    if (!entry.empty() && entry == last) return;
    last = entry;
    err << "mksfx: " << (entry.empty() ? "" : session.Worded("\"" + entry + "\"") + " ") << "refused: "
        << Printable(met) << " is " << what << (IsLink(what) ? ", never followed" : "") << "\n";
  });
}

// Runs the scan and then the extraction into DestinationDir, as OK in the install dialog does; false after
// any fault (its message has been shown).
bool ScanAndExtract() {
  if (!PrepareInstallation()) return false;
  // The user's choice wins on the host: whatever the installer's flag or script says, an existing file is put to
  // the question, which --overwrite answers Yes and everything else No.
  OverwriteWithoutAsking = false;
  Work->Extracting = 1;
  return WalkArchive(nullptr, Pass::Extract);
}

void ReportCommand(const HostSession& session, const std::string& folder, std::ostream& out) {
  for (const host::RecordedCommand& command : host::Commands()) {
    out << "mksfx: the installer would start \"" << session.Shown(command.program) << "\"";
    if (!command.parameters.empty()) out << " with \"" << session.Shown(command.parameters) << "\"";
    out << " in " << Printable(folder) << " (not started)\n";
  }
}

}  // namespace

int RunExtract(const ExtractRequest& request, std::ostream& out, std::ostream& err) {
  if (!os::MakeFolders(request.Folder)) {
    err << "mksfx extract: " << Printable(request.Folder) << ": cannot create the folder\n";
    return 1;
  }
  const uint32_t codePage = ReadInstallerIdentity(request.InstallerPath, request.CodePage).CodePage;
  HostSession session(request.InstallerPath, codePage);
  host::SetOutputRoot(request.Folder);
  RunCounts counts;
  AnswerMessages(session, request, counts, err);
  ReportRefusals(session, err);
  host::SetLabelHook([&counts, &out](int controlId, const char*) {
    if (controlId != IDC_FILE_LABEL) return;
    ++counts.Entries;
    out << "  " << Printable(host::HostPath(Work->OutputPath)) << "\n";
  });
  out << "mksfx: extracting " << Printable(request.InstallerPath) << " into " << Printable(request.Folder) << "\n"
      << "mksfx: directory macros land in " << Printable(host::HostPath("C:\\WINDOWS")) << " (%WinDir%), "
      << Printable(host::HostPath("C:")) << " (%WinRoot%), " << Printable(host::HostPath("C:\\WINDOWS\\SYSTEM"))
      << " (%SystemDir%, %Search%), " << Printable(host::HostPath("C:\\TEMP")) << " (%WORK%), "
      << Printable(host::HostPath("C:\\Program Files")) << " (%ProgramFiles%) and "
      << Printable(host::HostPath("C:\\Users\\User\\AppData\\Local")) << " (%LocalAppData%)\n";
  const int status = session.Run(ScanAndExtract);
  if (counts.QuestionRefused) {
    err << "mksfx: nothing was extracted\n";
    return 1;
  }
  if (status != 0) return status;
  if (host::RefusalCount() != 0) return 1;
  ReportCommand(session, request.Folder, out);
  const uint32_t written = host::CreatedFileCount();
  out << "mksfx: done: " << counts.Entries << (counts.Entries == 1 ? " entry, " : " entries, ") << written
      << (written == 1 ? " file written" : " files written") << "\n";
  return 0;
}

int RunTest(const std::string& installerPath, std::optional<uint32_t> codePage, std::ostream& out, std::ostream& err) {
  const uint32_t sessionCodePage = ReadInstallerIdentity(installerPath, codePage).CodePage;
  HostSession session(installerPath, sessionCodePage);
  host::DiscardOutput(true);
  ExtractRequest answers;
  answers.AnswerYes = true;
  RunCounts counts;
  AnswerMessages(session, answers, counts, err);
  host::SetLabelHook([&counts](int controlId, const char*) {
    if (controlId == IDC_FILE_LABEL) ++counts.Entries;
  });
  const int status = session.Run(ScanAndExtract);
  if (status != 0) {
    err << "mksfx: " << Printable(installerPath) << " is damaged\n";
    return status;
  }
  out << "mksfx: " << Printable(installerPath) << ": " << counts.Entries
      << (counts.Entries == 1 ? " entry" : " entries") << " decoded, every crc matches"
      << ((Work->Settings.SettingsFlags & FlagCheckWord) != 0 ? ", the check word matches" : ", no check word")
      << "\n";
  return 0;
}
