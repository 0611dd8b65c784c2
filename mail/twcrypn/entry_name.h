// Turning a name stored in an archive into a name that is safe to show and to create.
#pragma once

#include <string>

// The name given when cleaning leaves nothing usable.
inline constexpr const char* kTWCrypnFallbackName = "attachment";

// The last component of `stored` (both '/' and '\' separate folders, as archives from Windows use
// the latter), without control characters, without leading dashes, blanks and dots (so never
// "." or ".." and never mistaken for an option), and without trailing blanks; at most 255 bytes,
// keeping the extension. Empty results become kTWCrypnFallbackName.
std::string CleanEntryName(const char* stored);

// The last component of a local path (for naming the entry of a file being packed), cleaned the
// same way.
std::string BaseNameForEntry(const char* path);
