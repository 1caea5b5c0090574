// mksfx: the host tool that makes installers out of the stub.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/host/host_files.h"

int main(int argc, char** argv) {
  os::ShowHostTextOnTerminal();
  // The stub is looked for beside the running program.
  const std::string programFolder = os::FolderOf(os::ProgramPath(argc > 0 ? argv[0] : nullptr));
  return RunMksfx(os::Arguments(argc, argv), programFolder, std::cout, std::cerr, os::ErrorIsTerminal());
}
