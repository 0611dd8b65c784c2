// Text between double quotes, escaped so that it stays on one line: the registry file's values
// and the JSON lines of the UI logs.
#pragma once

#include <string>
#include <string_view>

enum class QuoteStyle {
  // Other control bytes and bytes that are not UTF-8 as \u00XX, so that the line is valid JSON.
  kJson,
  // Other control bytes as \xHH; every byte from 0x80 as it is.
  kRegistry,
};

// `text` quoted, with \\ \" \n \r \t escapes and DEL and the other control bytes escaped as
// `style` says.
std::string QuoteText(std::string_view text, QuoteStyle style);
// `text` as a JSON string; null as "".
std::string JsonText(const char* text);
