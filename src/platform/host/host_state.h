// The host platform's one state record, shared by its implementation files.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/host/host_control.h"
#include "platform/host/host_files.h"

namespace host {

struct HostState {
  std::string modulePath;
  std::string moduleStandIn;  // what GetModulePath gave in place of a path too long for its buffer
  std::string windowsDirectory = "C:\\WINDOWS";
  std::string systemDirectory = "C:\\WINDOWS\\SYSTEM";
  std::string programFilesDirectory = "C:\\Program Files";
  std::string localAppDataDirectory = "C:\\Users\\User\\AppData\\Local";
  std::string currentDirectory;  // empty: the process's real one
  std::map<std::string, std::string> environment;
  std::map<std::string, bool> environmentCleared;
  std::map<std::string, std::string> searchResults;
  uint32_t maxComponentLength = 255;
  bool win32s = false;
  uint32_t codePage = 0;
  LeadByteSet leadBytes{};
  std::vector<MessageAnswer> answers;
  std::vector<RecordedMessage> messages;
  std::vector<RecordedLabel> labels;
  void (*pumpHook)(uint32_t) = nullptr;
  uint32_t pumpCount = 0;
  intptr_t (*dialogHook)() = nullptr;
  uint32_t dialogCount = 0;
  void (*readHook)(uint32_t, int32_t) = nullptr;
  void (*endProcessHook)(int) = nullptr;
  int allocationsLeft = -1;
  int64_t writableBytes = -1;
  bool failOutputClose = false;
  std::string outputRoot;       // empty: output paths are host paths as they stand
  bool discardOutput = false;
  std::function<MessageAnswer(const RecordedMessage&)> messageHook;
  std::function<void(int, const char*)> labelHook;
  std::vector<RecordedCommand> commands;
  uint32_t createdFiles = 0;
  std::set<os::FileIdentity> createdIdentities;  // the only files DeleteFileAt removes
  bool strictReading = false;
  std::function<void(const std::string&, const char*)> refusalHook;
  uint32_t refusals = 0;
};

HostState& State();

// The components below the output root of a path the core gives to the output side (files, folders, attributes,
// times), in host text when a code page is set. This is the one place where a core path becomes host names.
std::vector<std::string> HostPathParts(const char* path);
// The host path for such a path: the path as it stands, or its place below the output root.
std::string HostPath(const char* path);

// Counts a link or special file met on an output path below the root (shown: its host path; what: "a symbolic
// link", ...) and tells the refusal hook.
void RefuseMet(const std::string& shown, const char* what);

}  // namespace host
