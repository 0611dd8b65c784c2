#include "platform/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct QuoteCase {
  std::string text;
  const char* json;
  const char* registry;
};

// The registry file is read back by older runs, so its quoting must not drift; JSON lines must
// stay valid whatever bytes a caption holds.
TEST(QuotedText, EachStyleEscapesWhatItsReaderCannotTake) {
  const QuoteCase kCases[] = {
      {"plain", "\"plain\"", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\"", "\"l1\\nl2\\r\\t\""},
      {std::string("n\0x\x01\x7f", 5), "\"n\\u0000x\\u0001\\u007f\"", "\"n\\x00x\\x01\\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\"", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"\xff\xc3", "\"\\u00ff\\u00c3\"", "\"\xff\xc3\""},  // not UTF-8; a cut-off sequence
      {"", "\"\"", "\"\""},
  };
  for (const QuoteCase& c : kCases) {
    EXPECT_EQ(QuoteText(c.text, QuoteStyle::kJson), c.json) << c.json;
    EXPECT_EQ(QuoteText(c.text, QuoteStyle::kRegistry), c.registry) << c.registry;
  }
  EXPECT_EQ(JsonText(nullptr), "\"\"");
}

}  // namespace
