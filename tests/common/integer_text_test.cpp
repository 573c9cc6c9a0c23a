/*
 * Tests `ParseInteger`, which reads a 32-bit signed value from decimal or from hex with a "0x",
 * "0X" or "$" prefix, with blanks around it. `IntegerRefusal` says why a text is refused.
 */
#include <gtest/gtest.h>

#include "IntegerText.h"

// Hex keeps the 32-bit pattern, so "$FFFFFFFF" gives -1, while decimal 2147483648 is refused. A
// prefix with no digits, an inner blank or a trailing letter gives no value.
TEST(ParseInteger, AcceptsDecimalAndBothHexPrefixes) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"10001", 10001},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$1F", 31},
      {"-5", -5},
      {" 42 ", 42},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"2147483648", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

// Non-digit characters are checked before size: "99999999999x" is not an integer, while plain
// over-long digits are out of range. The message shows the bounds in the notation of the input,
// signed decimal or "$0" to "$FFFFFFFF".
TEST(IntegerRefusal, SaysOutOfRangeForDigitsBeyond32BitsElseNotAnInteger) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"99999999999", "is out of range (-2147483648 to 2147483647)"},
      {"-2147483649", "is out of range (-2147483648 to 2147483647)"},
      {"2147483648", "is out of range (-2147483648 to 2147483647)"},
      {" 123456789012345678901234567890 ", "is out of range (-2147483648 to 2147483647)"},
      {"$100000000", "is out of range ($0 to $FFFFFFFF)"},
      {"0x1FFFFFFFF", "is out of range ($0 to $FFFFFFFF)"},
      {"5x", "is not an integer"},
      {"", "is not an integer"},
      {"-", "is not an integer"},
      {"$", "is not an integer"},
      {"1.5", "is not an integer"},
      {"99999999999x", "is not an integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegerRefusal(c.text), c.says) << c.text;
}
