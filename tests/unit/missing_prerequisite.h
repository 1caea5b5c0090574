// Ends a test whose tool or built file is missing: skipped on a developer's machine, failed under CI.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

namespace test_prerequisite {

// CI (set by .ci/run and by CI services) promises every tool scripts/setup.sh installs and everything
// scripts/build.sh builds, so a missing one there is a broken setup whose checks must not vanish as skips.
inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace test_prerequisite

// Takes what is missing as a stream's operands: MISSING_PREREQUISITE("the stub " << path << " is not built").
#define MISSING_PREREQUISITE(what)                                                          \
  do {                                                                                      \
    if (::test_prerequisite::UnderCi()) FAIL() << what << " (CI is set: it must be there)"; \
    GTEST_SKIP() << what;                                                                   \
  } while (false)
