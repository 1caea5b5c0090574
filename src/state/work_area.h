// The one record of all process state, and the process-wide variables beside it. The decoder's tables are sized
// for its codes; src/decode checks each size against the constant it follows.
#pragma once
#include <cstdint>

#include "format/format.h"
#include "platform/platform.h"

struct WorkArea {
  uint32_t InputPos;          // next unread byte of InputBuffer; InputBufferSize or above (InputBufferEmpty): empty
  uint32_t WindowSize;
  uint32_t UncompressedSize;
  uint32_t CompressedLeft;
  uint32_t BytesDone;
  uint32_t WindowFill;
  int32_t ErrorFlag;
  uint32_t ArchiveLength;
  int32_t CancelRequested;
  int32_t Extracting;
  WindowHandle DialogWindow;
  FileHandle ArchiveFile;
  FileHandle OutputFile;
  EntryHeader Entry;          // the current entry's header, read once from HeaderBuffer
  uint16_t CrcTable[256];
  uint16_t RunningCrc;
  uint16_t BlockLeft;
  uint16_t TreeLeft[1019];     // TreeNodes
  uint16_t TreeRight[1019];    // TreeNodes
  uint16_t LitLenTable[4096];  // 2^LitLenTableBits
  uint16_t PtTable[256];       // 2^PtTableBits
  uint16_t PositionCodes;
  uint16_t PositionBits;
  uint16_t CheckWord;
  uint16_t BitBuf;
  uint8_t SubBitBuf;
  uint8_t BitCount;
  uint8_t CaptureMode;        // 0 drop, 1 ScratchText ("!"), 2 ScriptText ("$")
  uint8_t BytesPastData;      // read strictly: zero bytes the reader has taken beyond the entry's data
  SettingsBlock Settings;
  uint8_t* HeaderBuffer;
  uint8_t Window[65536];       // 2^(MaxPositionCodes - 1), the farthest a match reaches back
  char EntryName[260];
  uint8_t LitLenLengths[510];  // LitLenSymbols
  uint8_t PtLengths[128];      // at least what a 5-bit count and the alphabets of 19 and NP symbols write
  char ModulePath[260];
  char OutputPath[516];
  char DestinationDir[256];
  uint8_t InputBuffer[16384];
  char ScratchText[1024];
  char ScriptText[4096];
  char WindowTitle[80];
  char InstallTitle[80];
};

inline constexpr uint32_t InputBufferSize = sizeof(WorkArea::InputBuffer);
// InputPos as each entry's data begins: nothing in the buffer is the entry's, so the first read refills it.
inline constexpr uint32_t InputBufferEmpty = 0xFFFFFFFF;
inline constexpr uint32_t WindowBytes = sizeof(WorkArea::Window);

enum CaptureModes : uint8_t { CaptureNone = 0, CapturePrompt = 1, CaptureScript = 2 };

// The process-wide pointer to the WorkArea; the host session and the tests point it at a fresh zeroed record.
extern WorkArea* Work;

// The process-wide variables beside it. One added here gets its start value in ResetProcessState too.
extern ModuleHandle InstanceHandle;
extern bool RunningOnWin32s;
extern bool AutoStart;
extern bool OverwriteWithoutAsking;
extern bool SkipNotOlder;
extern bool KeepControlsEnabled;
extern uint16_t CheckAccumulator;
extern uint32_t MaxComponentLength;

// Points Work at area and gives every process-wide variable above the value it has when a process starts. The
// installer runs the core once per process; the host tools and the tests run it many times in one.
void ResetProcessState(WorkArea* area);
