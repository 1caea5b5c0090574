// Text from an installer or an archive as it may reach a terminal: control bytes shown as \xNN.
#pragma once
#include <string>
#include <string_view>

// The text with every byte below 0x20, and 0x7F, written as \xNN: a name's newline cannot forge a line, nor an
// escape sequence rewrite the screen. Bytes from 0x80 up stay, as names in any code page hold them.
std::string Printable(std::string_view text);
