// Reads the header of each block of -lh4- to -lh7- data: its symbol count and its three codes.
#pragma once
#include <cstdint>

inline constexpr uint16_t LitLenSymbols = 510;
inline constexpr uint8_t LitLenTableBits = 12;
inline constexpr uint8_t PtTableBits = 8;
// NP of -lh6- and -lh7-, the most position codes of any method: a match reaches back up to 2^(NP - 1) bytes.
inline constexpr uint16_t MaxPositionCodes = 17;

// Takes NP and PBIT from the method digit ('4'..'7'), clears BlockLeft and loads the reader's first 16 bits.
void StartDecoder(uint8_t digit);
// Reads BlockLeft, the code-length code and the literal/length code (building LitLenTable), then the
// position code, whose table replaces the code-length code's in PtTable for the rest of the block.
void ReadBlockHeader();
