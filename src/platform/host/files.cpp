// Host files behind the seam's read and write handles, with the tests' read hook and write limit.
#include "platform/host/host_files.h"
#include "platform/host/host_state.h"
#include "platform/platform.h"

FileHandle OpenFileForReading(const char* path) {
  const host::HostState& state = host::State();
  if (!state.moduleStandIn.empty() && state.moduleStandIn == path) path = state.modulePath.c_str();
  return os::OpenForReading(path);
}

int32_t SeekFile(FileHandle file, int32_t offset, SeekOrigin origin) {
  const int64_t position = os::Seek(file, offset, origin);
  if (position < 0 || position > INT32_MAX) return -1;
  return static_cast<int32_t>(position);
}

int32_t ReadFile(FileHandle file, void* buffer, uint32_t count) {
  uint32_t done = 0;
  int32_t result = 0;
  while (done < count) {
    const int64_t got = os::ReadSome(file, static_cast<char*>(buffer) + done, count - done);
    if (got < 0) result = -1;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  if (result == 0) result = static_cast<int32_t>(done);
  if (host::State().readHook != nullptr) host::State().readHook(count, result);
  return result;
}

void CloseReadFile(FileHandle file) { os::Close(file); }

bool WriteOutputFile(FileHandle file, const void* data, uint32_t length, uint32_t* written) {
  int64_t& writable = host::State().writableBytes;
  uint32_t allowed = length;
  if (writable >= 0 && writable < length) allowed = static_cast<uint32_t>(writable);
  uint32_t done = 0;
  while (done < allowed) {
    const int64_t put = os::WriteSome(file, static_cast<const char*>(data) + done, allowed - done);
    if (put <= 0) break;
    done += static_cast<uint32_t>(put);
  }
  if (writable >= 0) writable -= done;
  *written = done;
  return true;
}

bool CloseOutputFile(FileHandle file) { return os::Close(file) && !host::State().failOutputClose; }
