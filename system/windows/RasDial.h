#pragma once

// Dialling and hanging up through Windows' Remote Access Service, in plain C++ like the rest of the Win32 layer.
// rasapi32.dll is loaded at the first dial or hang-up, not at start-up.

#include <functional>
#include <string>

namespace os::win32 {

/**
 * Dials the entry `entry` of the user's default phone book with the login `user` and `password`, all as given
 * (UTF-8). Blocks until the connection is up or has failed: call it off the GUI thread. Empty when connected,
 * else why not, in the system's words ("error N" where it has none). A connection that a failed dial left
 * behind is hung up. Every copy of the password this layer made, and `password` itself, are wiped.
 */
std::string rasDial(const std::string& entry, const std::string& user, std::string& password);

/**
 * Hangs up every dialled connection (RAS lists no local link), each to its end. Empty when all went; "nothing to
 * hang up" when there were none; else, for each that would not go, its entry name and why, the others hung up
 * all the same. Blocks for a few seconds: call it off the GUI thread.
 */
std::string rasHangUpAll();

/** Runs `work` on a thread of its own and returns at once; false when no thread could be made. */
bool runDetached(std::function<void()> work);

} // namespace os::win32
