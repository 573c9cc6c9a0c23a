/*
 * Checks the tests for the INI text checks: `IniTextProblem` accepts text files and otherwise
 * names the first control byte or bad line. `IniTextFault` gives the same findings as a line
 * number and a message. `TrailingComments` picks out the comments a save would drop, and
 * `ReadableIniText` turns NUL bytes into line breaks.
 */
#include <gtest/gtest.h>

#include <string>

#include "IniText.h"

namespace {

using namespace std::string_literals;

TEST(IniTextTest, TellsTextIniFilesFromFilesASaveWouldDamage) {
  const struct {
    std::string bytes;
    // A problem names either the first control byte, as a hex value at a 0-based offset, or a
    // 1-based line. In the NUL case, "[PC]\n" (5 bytes) and "Remote=1\n" (9 bytes) put the first
    // NUL at offset 14. A section repeats another whatever its case or inner blanks, so "[ pc ]"
    // repeats "[PC]". A byte order mark counts only at offset 0.
    const char* problem;  // nullptr: a text INI file
  } cases[] = {
      {"", nullptr},
      {"[PC]\r\nRemote=10001\r\n\r\n[EEPROM]\r\nADRESA=127\r\n", nullptr},
      {"; comment\n# another\n  [ spaced ]  \n  key = value  \n\t\n", nullptr},
      {"[TEXT]\n0=P\xF8\xEDli\xB9 \x9Elu\x9Dou\xE8k\xFD\n", nullptr},  // Windows-1250, no UTF-8
      {"\xEF\xBB\xBF[PC]\nRemote=1\n", nullptr},                       // a byte order mark
      {"[PC]\rRemote=1\rLine=2", nullptr},                             // old Mac line breaks
      {"[PC]\nRemote=1\n\0\0\0Line=2\n"s, "byte 0x00 at offset 14"},
      {"[PC]\nName=a\x01z\n", "byte 0x01 at offset 11"},
      {"\x7F"
       "ELF\x02\x01\x01",
       "byte 0x7F at offset 0"},
      {"\xFF\xFE[\0P\0C\0]\0"s, "byte 0x00 at offset 3"},  // UTF-16
      {"[PC]\nRemote=1\nstray words\n", "line 3 is no section, key=value line or comment"},
      {"[PC\nRemote=1\n", "line 1 is no section, key=value line or comment"},
      {"[PC]]\nRemote=1\n", "line 1 is no section, key=value line or comment"},
      {"[PC]\nRemote=1\n[EEPROM]\n; note\n[ pc ]\nLine=2\n", "line 5 repeats the section [pc]"},
      {"top=1\n[PC]\n[ ]\nkey=1\n", "line 3 is no section, key=value line or comment"},
      {"\n\xEF\xBB\xBFRemote=1\n", "line 2 begins with a byte order mark"},
      {"\t\xEF\xBB\xBF"
       "e=\n",
       "line 1 begins with a byte order mark"},
      {"[PC] ; comment\n", "line 1 is no section, key=value line or comment"},
      {"[PC]\r\n=value\r\n", "line 2 is no section, key=value line or comment"},
      {"# Title\n\nSome prose, as a README has.\n",
       "line 3 is no section, key=value line or comment"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> problem = IniTextProblem(c.bytes);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, std::nullopt) << testing::PrintToString(c.bytes);
    } else {
      EXPECT_EQ(problem, c.problem) << testing::PrintToString(c.bytes);
    }
  }
}

TEST(IniTextTest, AFaultNamesItsLineWhateverTheLineBreaks) {
  const struct {
    std::string bytes;
    // The `what` text leaves out the line, which `line` carries, so it reads as following "line
    // N".
    std::size_t line;  // 0: no fault
    const char* what;
  } cases[] = {
      {"[PC]\r\nRemote=1\r\n", 0, ""},
      {"[PC]\r\nRemote=1\r\n\0"s, 3, "holds byte 0x00 at offset 16, so it is no text file"},
      {"[PC]\rA=1\r\r\x01"s, 4, "holds byte 0x01 at offset 10, so it is no text file"},
      {"\xEF\xBB\xBF[PC]\n\nA 1\n", 3, "is no section, key=value line or comment"},
      {"[a]\r\n[b]\n[A]\r", 3, "repeats the section [A]"},
  };
  for (const auto& c : cases) {
    const std::optional<IniFault> fault = IniTextFault(c.bytes);
    if (c.line == 0) {
      EXPECT_FALSE(fault) << testing::PrintToString(c.bytes);
      continue;
    }
    // ASSERT rather than EXPECT, so that `fault->` below is never reached on an empty optional.
    ASSERT_TRUE(fault) << testing::PrintToString(c.bytes);
    EXPECT_EQ(fault->line, c.line) << testing::PrintToString(c.bytes);
    EXPECT_EQ(fault->what, c.what) << testing::PrintToString(c.bytes);
  }
}

// Comments placed before a section or key stay with that entry, and so does an opening comment
// block with no blank line after it. From the first blank line or comment after the last entry on,
// the lines are returned with CRLF turned into LF. A final line without a break gets one, and
// trailing blank lines are dropped. A leading byte order mark is not returned.
TEST(IniTextTest, CommentsAfterTheLastEntryAreTheOnesTheWriterWouldDrop) {
  const struct {
    const char* text;
    const char* trailing;
  } cases[] = {
      {"[PC]\nRemote=1\n", ""},
      {"; kept with [PC]\n[PC]\n; kept with Remote\nRemote=1\n", ""},
      {"[PC]\nRemote=1\n\n; end\r\n  # too\n\n", "\n; end\n  # too\n"},
      {"[PC]\nRemote=1\n; a\n\n; b", "; a\n\n; b\n"},
      {"; the opening comment\n; is kept\n", ""},
      {"; opening\n\n; after a blank line\n", "\n; after a blank line\n"},
      {"\xEF\xBB\xBF; opening\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrailingComments(c.text), c.trailing) << testing::PrintToString(c.text);
  }
}

// Each NUL becomes one LF, so "a=1\0b=2\0\0" gives three line breaks and "b=2" is read as a key of
// its own.
TEST(IniTextTest, ANulByteReadsAsALineBreakSoTheRestIsRead) {
  EXPECT_EQ(ReadableIniText("a=1\0b=2\0\0"s), "a=1\nb=2\n\n");
  EXPECT_EQ(ReadableIniText("x=\x01\xFF"), "x=\x01\xFF");  // other bytes stay
}

}  // namespace
