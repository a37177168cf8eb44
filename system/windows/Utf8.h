#pragma once

// Texts are UTF-8 in the program and UTF-16 towards Windows: the two conversions, in plain C++ on the Win32 API,
// for the Windows layer and for the test programs that stand in for parts of Windows.

#include <string>
#include <string_view>

namespace os::win32 {

/** UTF-8 to UTF-16; empty for empty. */
std::wstring widen(std::string_view utf8);
/** UTF-16 to UTF-8; empty for empty. */
std::string narrow(std::wstring_view utf16);

} // namespace os::win32
