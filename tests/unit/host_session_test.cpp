// HostSession: every session of the core starts from the state a process starts with, whatever the one before left.
#include <gtest/gtest.h>

#include <tuple>

#include "cli/host_session.h"
#include "platform/host/host_control.h"
#include "state/work_area.h"

namespace {

// Every process-wide variable the core reads beside the work area.
auto ProcessWide() {
  return std::make_tuple(InstanceHandle, RunningOnWin32s, AutoStart, OverwriteWithoutAsking, SkipNotOlder,
                         KeepControlsEnabled, CheckAccumulator, MaxComponentLength);
}

// As a process starts: all zero.
const auto AtProcessStart = std::make_tuple(ModuleHandle{nullptr}, false, false, false, false, false, uint16_t{0},
                                            uint32_t{0});

TEST(HostSessionTest, NothingASessionLeavesReachesTheNextOrItsCaller) {
  WorkArea outer{};
  Work = &outer;
  {
    HostSession first("first.exe", 0);
    // Whatever a run may leave: flags from the settings and a "$Flag=" line, a walk's figures, a recorded box.
    InstanceHandle = &outer;
    RunningOnWin32s = AutoStart = OverwriteWithoutAsking = SkipNotOlder = KeepControlsEnabled = true;
    CheckAccumulator = 0x1234;
    MaxComponentLength = 12;
    Work->ErrorFlag = 1;
    ShowMessageBox(nullptr, "left behind", "Setup", MessageKind::Error);
  }
  EXPECT_EQ(Work, &outer);
  EXPECT_EQ(ProcessWide(), AtProcessStart);

  {
    HostSession second("second.exe", 0);
    EXPECT_NE(Work, &outer);
    EXPECT_EQ(Work->ErrorFlag, 0);
    EXPECT_EQ(ProcessWide(), AtProcessStart);
    EXPECT_TRUE(host::Messages().empty());
  }
  Work = nullptr;
}

}  // namespace
