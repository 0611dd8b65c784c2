/*
 * Reduces a path to one usable file name by dropping folders, control bytes and unwanted
 * characters at both ends, then limiting its length. BaseNameForEntry only finds the last
 * component; CleanEntryName does the rest.
 */
#include "mail/twcrypn/entry_name.h"

#include <cstring>

namespace {

constexpr size_t kMaxNameBytes = 255;  // NAME_MAX on the file systems we write to

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Cuts to kMaxNameBytes, keeping a short extension, and never in the middle of a UTF-8 sequence.
std::string Shorten(const std::string& name) {
  if (name.size() <= kMaxNameBytes) return name;
  std::string extension;
  size_t dot = name.rfind('.');
  // The 16 bytes include the dot: a 300-byte name ending in ".jpeg" keeps at most 250 bytes plus
  // those 5.
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) extension = name.substr(dot);
  size_t keep = kMaxNameBytes - extension.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + extension;
}

}  // namespace

std::string CleanEntryName(const char* stored) {
  if (!stored) return kTWCrypnFallbackName;
  const char* base = stored;
  for (const char* p = stored; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  std::string name;
  // Control bytes go before the leading trim, so that one in front of a dash cannot shield it.
  for (const char* p = base; *p; ++p) {
    if (!IsControl(static_cast<unsigned char>(*p))) name += *p;
  }
  size_t first = name.find_first_not_of("-. ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  size_t last = name.find_last_not_of(' ');
  name = last == std::string::npos ? std::string() : name.substr(0, last + 1);
  if (name.empty()) return kTWCrypnFallbackName;
  return Shorten(name);
}

std::string BaseNameForEntry(const char* path) {
  if (!path) return kTWCrypnFallbackName;
  // Trailing slashes go first: "dir/a/" gives "a", where CleanEntryName alone would find nothing
  // after the last slash.
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  size_t slash = text.rfind('/');
  return CleanEntryName(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1);
}
