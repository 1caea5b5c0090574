// Test program packed into installers: records its working directory and arguments, to show how a command was started.
//
//   marker [args...]    writes "cwd=<working directory>", "argc=<count>" and "argN=<argument>" lines to the file
//                       named by the environment variable E2E_MARKER (default: marker.txt in the working directory)
//
// Lines end with LF alone. They go to a temporary file that is then renamed, so a reader never sees half a record.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  char target[MAX_PATH] = "marker.txt";
  const DWORD named = GetEnvironmentVariableA("E2E_MARKER", target, sizeof target);
  if (named == 0 || named >= sizeof target) std::strcpy(target, "marker.txt");
  char partial[MAX_PATH + 8];
  std::snprintf(partial, sizeof partial, "%s.part", target);

  char directory[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof directory, directory);
  std::FILE* out = std::fopen(partial, "wb");
  if (!out) return 1;
  std::fprintf(out, "cwd=%s\nargc=%d\n", directory, argc - 1);
  for (int i = 1; i < argc; ++i) std::fprintf(out, "arg%d=%s\n", i, argv[i]);
  if (std::fclose(out) != 0) return 1;
  return MoveFileExA(partial, target, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
