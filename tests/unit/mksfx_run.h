// Runs mksfx in the test's own process, as its command line would, and keeps its status and what it printed.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace builder_test {

struct MksfxOutcome {
  int Status;
  std::string Out;
  std::string Err;
};

// programFolder stands for the folder mksfx was started from, where it would look for its stub.
inline MksfxOutcome RunMksfxHere(const std::vector<std::string>& arguments, const std::string& programFolder) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunMksfx(arguments, programFolder, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace builder_test
