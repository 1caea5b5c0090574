// Host text (UTF-8) and the UTF-16 the Windows calls take, and paths in the long form that reaches past 260
// characters.
#pragma once
#include <string>
#include <string_view>

namespace os {

// Invalid UTF-8 or UTF-16 becomes U+FFFD: names the system gave always convert.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
// path made absolute (from the current folder) and written with the \\?\ prefix, which takes a path of any length
// and every name as it stands (no trailing dots dropped, no device names such as CON).
std::wstring LongPath(const std::string& path);
// folder and name joined with one backslash.
std::wstring Joined(const std::wstring& folder, const std::wstring& name);

}  // namespace os
