// The compressed stream of -lh5- to -lh7- as the encoder writes it: alphabets, header fields, method limits, tokens.
#pragma once
#include <bit>
#include <cstdint>

inline constexpr uint32_t LitLenSymbols = 510;       // 256 literals, then matches of 3..256 bytes
inline constexpr uint32_t FirstMatchSymbol = 256;
inline constexpr uint32_t MatchSymbolBias = 253;     // symbol = length + 253
inline constexpr uint32_t MinMatch = 3;
inline constexpr uint32_t MaxMatch = 256;
inline constexpr uint32_t CodeLengthSymbols = 19;    // the code that carries the literal/length code lengths
inline constexpr unsigned CodeLengthCountBits = 5;
inline constexpr unsigned LitLenCountBits = 9;
inline constexpr unsigned BlockSizeBits = 16;
inline constexpr unsigned MaxCodeLength = 16;
inline constexpr uint32_t MaxPositionSymbols = 17;
// The 16-bit size field could say 65,536 as 0; readers that take it literally would stop short, so a block
// holds at most 65,535 symbols.
inline constexpr uint32_t MaxBlockSymbols = 65535;

// What one method lets the encoder write. Every LZH reader sizes its window by the method, so positions stay
// below the window, and -lh6- keeps to the 16 position symbols that readers other than ours know.
struct MethodLimits {
  char Digit;
  uint32_t WindowSize;        // positions 0 .. WindowSize - 1, i.e. distances 1 .. WindowSize
  uint32_t PositionSymbols;   // symbols written, at most the reader's NP
  unsigned PositionCountBits; // PBIT
};

inline constexpr MethodLimits Lh5Limits{'5', 8192, 14, 4};
inline constexpr MethodLimits Lh6Limits{'6', 32768, 16, 5};
inline constexpr MethodLimits Lh7Limits{'7', 65536, 17, 5};

// Throws std::invalid_argument for a digit other than 5, 6 or 7.
const MethodLimits& LimitsOf(char digit);

// A literal (Symbol < 256, Position unused) or a match (Symbol = length + 253, Position = distance - 1).
struct Token {
  uint16_t Symbol;
  uint16_t Position;
};

inline Token LiteralToken(uint8_t byte) { return {byte, 0}; }
inline Token MatchToken(uint32_t length, uint32_t position) {
  return {static_cast<uint16_t>(length + MatchSymbolBias), static_cast<uint16_t>(position)};
}
inline bool IsMatch(Token token) { return token.Symbol >= FirstMatchSymbol; }
inline uint32_t MatchLength(Token token) { return token.Symbol - MatchSymbolBias; }

// Position symbol j stands for 2^(j-1) plus j-1 extra bits (j >= 2), or for the position j itself (0 and 1).
inline uint32_t PositionSymbol(uint32_t position) { return static_cast<uint32_t>(std::bit_width(position)); }
inline uint32_t PositionExtraBits(uint32_t symbol) { return symbol < 2 ? 0 : symbol - 1; }
