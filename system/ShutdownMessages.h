#pragma once

// What the user reads when a step towards the right to shut down fails; every platform reports the same texts.
// Plain C++, so that the Win32 layer can use it without Qt.

namespace os {

inline constexpr char CannotOpenToken[] = "Cannot open process token.";
inline constexpr char CannotFindPrivilege[] = "Cannot find privilege value.";
inline constexpr char CannotAdjustPrivileges[] = "Error adjusting process privileges.";

} // namespace os
