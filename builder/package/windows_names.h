// Names that Windows cannot create as they stand: device names, characters it forbids, trailing dots and spaces.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// Why Windows could not create a file or folder of this one name (no separators) as it stands, or nothing when
// it can: a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with any extension), one of
// the characters <>:"|?* or a control byte, or a dot or space at its end. "." and ".." are path steps, not
// names, and pass. A '|' behind a byte of 0x80 or more may be the second byte of a double-byte character, and
// passes too.
std::optional<std::string> WindowsNameProblem(std::string_view name);

// The name with ASCII letters in lower case: two names that Windows takes for one fold to the same text.
std::string FoldedCase(std::string_view name);
