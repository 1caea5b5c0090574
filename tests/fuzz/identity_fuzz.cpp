// Fuzzes what mksfx reads of a PE image and an icon file: the identity list shows (headers, the resource tree,
// manifest, version information, icon group, code page record), the stub's resources written anew, icon files.
// Every fault must be a std::runtime_error; no read or write may leave the input or the buffers made of it.
#include <cstdint>
#include <span>
#include <stdexcept>

#include "identity/stub_identity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  try {
    ReadIdentity(input);
  } catch (const std::runtime_error&) {
  }
  try {
    ReadIconFile(input);
  } catch (const std::runtime_error&) {
  }
  try {
    DecodeVersionInfo(input);
  } catch (const std::runtime_error&) {
  }
  try {
    IdentityRequest request;
    request.Version = MakeVersionInfo({ParseVersionArgument("ProductName=Fuzz")});
    request.Icon = {{16, 16, 0, 1, 32, true, std::vector<uint8_t>(64, 0x89)}};
    const std::vector<uint8_t> stub = ApplyIdentity(input, request);
    // What was written must read back.
    if (!ReadIdentity(stub).RecordedCodePage) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
