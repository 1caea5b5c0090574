// `mksfx extract` and `mksfx test`: an installer's scan and extraction run by the stub's own core on the host.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

enum class ExistingFiles { AnswerNo, Overwrite, Skip };

struct ExtractRequest {
  std::string InstallerPath;
  std::string Folder = ".";          // everything lands below it, whatever the entries' names say
  bool AnswerYes = false;            // the installer's "!" questions
  ExistingFiles Existing = ExistingFiles::AnswerNo;
  std::optional<uint32_t> CodePage;  // of the names and texts; else the one the installer records
};

// Extracts below Folder; returns the exit status: 0 when everything was extracted, 1 after any fault.
int RunExtract(const ExtractRequest& request, std::ostream& out, std::ostream& err);
// Decodes every entry and checks every crc and the check word, writing nothing; 0 when all is sound, else 1.
int RunTest(const std::string& installerPath, std::optional<uint32_t> codePage, std::ostream& out, std::ostream& err);
