/*
 * Builds a quoted, escaped string byte by byte. QuoteText copies whole multibyte UTF-8 sequences
 * for JSON and leaves the other bytes to AppendEscaped, which picks the escape by style.
 */
#include "platform/quoted_text.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at `p` (at most `left` bytes), 0 when it is not one.
size_t Utf8Length(const unsigned char* p, size_t left) {
  unsigned char c = *p;
  // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2 bytes; a continuation byte such
  // as 0xA9 matches nothing and gives 0.
  size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length > left) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((p[i] >> 6) != 2) return 0;
  return length;
}

void AppendEscaped(unsigned char c, QuoteStyle style, std::string* out) {
  switch (c) {
    case '"':
      *out += "\\\"";
      return;
    case '\\':
      *out += "\\\\";
      return;
    case '\n':
      *out += "\\n";
      return;
    case '\r':
      *out += "\\r";
      return;
    case '\t':
      *out += "\\t";
      return;
  }
  bool json = style == QuoteStyle::kJson;
  if (c < 0x20 || c == 0x7f || (json && c > 0x7f)) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, json ? "\\u%04x" : "\\x%02x", c);
    *out += escaped;
  } else {
    *out += static_cast<char>(c);
  }
}

}  // namespace

std::string QuoteText(std::string_view text, QuoteStyle style) {
  std::string out = "\"";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t at = 0; at < text.size();) {
    size_t length = style == QuoteStyle::kJson ? Utf8Length(p + at, text.size() - at) : 1;
    if (length > 1) {
      out.append(text.data() + at, length);
      at += length;
    } else {
      // Lengths 0 and 1 both consume one byte, so bad input cannot stall the loop.
      AppendEscaped(p[at++], style, &out);
    }
  }
  return out + "\"";
}

std::string JsonText(const char* text) { return QuoteText(text ? text : "", QuoteStyle::kJson); }
