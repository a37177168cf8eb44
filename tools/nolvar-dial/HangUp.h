// nolvar-dial disconnect: every dialled connection deactivated, never a local link.
#pragma once

namespace dial {

/** Deactivates every active dialled connection; returns the exit code. */
int hangUp();

} // namespace dial
