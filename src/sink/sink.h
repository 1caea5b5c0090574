// Where decoded bytes go, counted in the running crc: the output file, or the prompt and script buffers.
#pragma once
#include <cstdint>

// Hands length bytes (1..65,536) of data to the output file or the capture buffer and adds them to RunningCrc
// (with neither, they are dropped); a write failure does not return.
void WriteSink(const uint8_t* data, uint32_t length);
// Shows the entry's percentage, lets the dialog's messages through, and ends the process on Cancel.
void ShowProgress(uint32_t done, uint32_t total);
