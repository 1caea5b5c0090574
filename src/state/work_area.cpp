// The process-wide variables beside the work area, and their start values for a run of the core.
#include "state/work_area.h"

WorkArea* Work = nullptr;
ModuleHandle InstanceHandle = nullptr;
bool RunningOnWin32s = false;
bool AutoStart = false;
bool OverwriteWithoutAsking = false;
bool SkipNotOlder = false;
bool KeepControlsEnabled = false;
uint16_t CheckAccumulator = 0;
uint32_t MaxComponentLength = 0;

void ResetProcessState(WorkArea* area) {
  Work = area;
  InstanceHandle = nullptr;
  RunningOnWin32s = false;
  AutoStart = false;
  OverwriteWithoutAsking = false;
  SkipNotOlder = false;
  KeepControlsEnabled = false;
  CheckAccumulator = 0;
  MaxComponentLength = 0;
}
