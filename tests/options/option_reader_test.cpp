// The one option reader under every mode of signview: the values each kind
// of option takes, the faults of a command line's form, and how --help
// lays the options out.
#include <gtest/gtest.h>

#include <sstream>

#include "HelpLayout.h"
#include "OptionReader.h"
#include "OptionValues.h"
#include "SignGeometry.h"

namespace {

// Accepted words match regardless of case but otherwise exactly: a leading blank, a near spelling
// such as "onn", "true", "00" and the empty text all give no value.
TEST(OptionValues, OnOffIsReadInEveryFormAndNothingElse) {
  struct Case {
    const char* text;
    // No value, as opposed to false, marks a text that is not an on/off word, so a refusal can be
    // told apart from off.
    std::optional<bool> value;
  };
  const Case cases[] = {
      {"on", true},           {"ON", true},
      {"Yes", true},          {"1", true},
      {"off", false},         {"Off", false},
      {"NO", false},          {"0", false},
      {"", std::nullopt},     {"maybe", std::nullopt},
      {"onn", std::nullopt},  {" on", std::nullopt},
      {"true", std::nullopt}, {"00", std::nullopt},
  };
  // The text is printed in quotes so that blanks such as the one in " on" show in a failure.
  for (const Case& c : cases) EXPECT_EQ(ReadOnOff(c.text), c.value) << "'" << c.text << "'";
}

// Each kind of size has its own allowed values: 96 and 240 are column counts but 97 is not, 16 is
// a line count but 96 is not, and rows run from 1 to 4. Blanks around the digits are skipped. A 0x
// or $ prefix, a sign, a trailing letter or a number beyond any integer range gives no value.
TEST(OptionValues, ASizeIsOneTheSignComesInWrittenInDecimal) {
  struct Case {
    // The kind of size the text is read as; the same text may be accepted for one kind and refused
    // for another.
    SizeItems items;
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {kColumnItems, "96", 96},
      {kColumnItems, "240", 240},
      {kColumnItems, " 120 ", 120},
      {kColumnItems, "97", std::nullopt},
      {kColumnItems, "0x60", std::nullopt},
      {kColumnItems, "$60", std::nullopt},
      {kColumnItems, "-96", std::nullopt},
      {kColumnItems, "", std::nullopt},
      {kColumnItems, "96x", std::nullopt},
      {kColumnItems, "99999999999999999999", std::nullopt},
      {kLineItems, "16", 16},
      {kLineItems, "96", std::nullopt},
      {kRowItems, "1", 1},
      {kRowItems, "4", 4},
      {kRowItems, "0", std::nullopt},
      {kRowItems, "5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSize(c.items, c.text), c.value) << "'" << c.text << "'";
}

TEST(OptionValues, ARefusalQuotesTheValueCutShort) {
  // The refusal names the option, quotes the value and says what was expected.
  EXPECT_EQ(NotA("--rows", "9", "1 to 4"), "--rows '9' is not 1 to 4");
  // A 100000-byte value is cut so the whole message stays under 200 bytes; the quote then ends
  // with the full length in parentheses.
  const std::string refusal = NotA("--clock", std::string(100000, 'x'), "a time");
  EXPECT_LT(refusal.size(), 200u);
  EXPECT_NE(refusal.find("(100000 bytes in all)' is not a time"), std::string::npos) << refusal;
}

// A reader with a flag with a short name, a value option that keeps its
// last value and one that keeps every value.
struct Reader {
  // Members are initialized in declaration order, so reader exists before the Flag and Value calls
  // below register options on it. Registration order is also the order of the help entries.
  OptionReader reader;
  // A short and a long name separated by a comma; help shows them as "-h, --help".
  OptionReader::Id help = reader.Flag("-h,--help", "Shows this help.");
  OptionReader::Id quiet = reader.Flag("-q,--quiet", "Says nothing.");
  // The second argument is the value's placeholder, shown as "--size <n>". Without a Repeat
  // argument, a later --size replaces an earlier one: "--size 1 --size 2" leaves "2".
  OptionReader::Id size = reader.Value("--size", "n", "A size.");
  // Repeat::Keep keeps every occurrence; ValuesInOrder interleaves them with other kept options in
  // command-line order.
  OptionReader::Id text = reader.Value("--text", "TEXT", "A text.", OptionReader::Repeat::Keep);
  OptionReader::Id hex = reader.Value("--hex", "HEX", "Bytes.", OptionReader::Repeat::Keep);
};

// Read returns a fault only on error, giving its kind and the arguments to blame.
TEST(OptionReader, FaultsOfTheCommandLinesFormNameTheArgumentsAtFault) {
  using Kind = OptionFault::Kind;
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    std::vector<std::string> atFault;
  };
  // Unknown options are all gathered, so "--a x --b" names both. "--bogus=3" is blamed without its
  // value, and "--sizes" is not taken as --size. An equals sign on a flag is a fault even with
  // nothing after it.
  const Case cases[] = {
      {{"--bogus"}, Kind::Unknown, {"--bogus"}},
      {{"--bogus=3", "--size", "1"}, Kind::Unknown, {"--bogus"}},
      {{"--a", "x", "--b"}, Kind::Unknown, {"--a", "--b"}},
      {{"-x"}, Kind::Unknown, {"-x"}},
      {{"--sizes", "1"}, Kind::Unknown, {"--sizes"}},
      {{"--size"}, Kind::MissingValue, {"--size"}},
      {{"--quiet", "--text"}, Kind::MissingValue, {"--text"}},
      {{"--quiet=yes"}, Kind::TakesNoValue, {"--quiet"}},
      {{"--help="}, Kind::TakesNoValue, {"--help"}},
  };
  // A new Reader for each case, so nothing given in one case counts as given in the next.
  for (const Case& c : cases) {
    Reader r;
    const auto fault = r.reader.Read(c.arguments);
    // ASSERT leaves the whole test, so an empty fault is never dereferenced below.
    ASSERT_TRUE(fault) << c.arguments.front();
    EXPECT_EQ(fault->kind, c.kind) << c.arguments.front();
    EXPECT_EQ(fault->arguments, c.atFault) << c.arguments.front();
  }
}

// A value option takes the next argument even when it looks like an option, so "--size --help"
// leaves help not given. An equals sign splits at its first occurrence only ("--size=a=b" gives
// "a=b"), and an empty value still counts as a value.
TEST(OptionReader, AValueIsTheNextArgumentWhateverItLooksLikeOrWhatFollowsTheEqualsSign) {
  struct Case {
    std::vector<std::string> arguments;
    std::string value;
  };
  const Case cases[] = {
      {{"--size", "3"}, "3"},
      {{"--size=3"}, "3"},
      {{"--size="}, ""},
      {{"--size", ""}, ""},
      {{"--size", "--help"}, "--help"},
      {{"--size", "-q"}, "-q"},
      {{"--size=a=b"}, "a=b"},
      {{"--size", "1", "--size", "2"}, "2"},
  };
  for (const Case& c : cases) {
    Reader r;
    ASSERT_FALSE(r.reader.Read(c.arguments)) << c.arguments.back();
    EXPECT_EQ(r.reader.LastValue(r.size), c.value) << c.arguments.back();
    EXPECT_FALSE(r.reader.Given(r.help)) << "a value is no option";
    EXPECT_FALSE(r.reader.Given(r.quiet)) << "a value is no option";
    // The argument taken as the value is not left over as a positional.
    EXPECT_TRUE(r.reader.Positionals().empty());
  }
}

// Positionals and kept values come out in command-line order. After "--" every argument is
// positional, so the "--size" and "-q" there set nothing, while --quiet before it does.
TEST(OptionReader, RepeatedValuesAndPositionalsKeepTheirOrder) {
  Reader r;
  ASSERT_FALSE(r.reader.Read(
      {"a", "--text", "one", "b", "--hex=02", "--text=two", "--quiet", "--", "--size", "-q"}));
  const std::vector<std::pair<OptionReader::Id, std::string>> inOrder{
      {r.text, "one"}, {r.hex, "02"}, {r.text, "two"}};
  EXPECT_EQ(r.reader.ValuesInOrder(), inOrder);
  EXPECT_EQ(r.reader.Positionals(), (std::vector<std::string>{"a", "b", "--size", "-q"}));
  EXPECT_TRUE(r.reader.Given(r.quiet));
  EXPECT_FALSE(r.reader.Given(r.size)) << "after -- nothing is an option";
  // An option never given has no LastValue, which differs from the empty string that "--size="
  // gives.
  EXPECT_FALSE(r.reader.LastValue(r.size));
}

// One-letter flags after a single dash each count as given: "-qh" sets both quiet and help.
TEST(OptionReader, ShortFlagsMayRunTogether) {
  Reader r;
  ASSERT_FALSE(r.reader.Read({"-qh"}));
  EXPECT_TRUE(r.reader.Given(r.help));
  EXPECT_TRUE(r.reader.Given(r.quiet));
}

// A value option's entry ends with its placeholder in angle brackets, and a flag's two names are
// joined by a comma and a blank. Name gives the long form alone.
TEST(OptionReader, HelpNamesEachOptionWithItsValue) {
  Reader r;
  const std::vector<HelpEntry> entries = r.reader.HelpEntries();
  // One entry per registered option, in registration order.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].names, "-h, --help");
  EXPECT_EQ(entries[2].names, "--size <n>");
  EXPECT_EQ(entries[2].description, "A size.");
  EXPECT_EQ(r.reader.Name(r.quiet), "--quiet");
}

// Splits at newlines; a final newline adds no empty last line, because getline then fails.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Descriptions wrap between words before column 80, in a column one blank
// right of the longest names; a line break in a description is kept; names
// longer than the widest column go on over the lines.
TEST(HelpLayout, DescriptionsWrapBetweenWordsBesideTheNames) {
  const std::string longText =
      "Runs every sign of this wall file in one process, each on its own port; log lines "
      "are prefixed with the sign's name and the file is written back at the end.";
  const std::vector<HelpEntry> entries = {
      {"-h, --help", "Shows this help."},
      {"--wall <file>", longText},
      {"--two", "First line.\nSecond line."},
  };
  const std::vector<std::string> lines = Lines(HelpLayout(entries));
  // The description column is 2 leading blanks, the longest names (13 characters) and a gap of 2:
  // 2 + 13 + 1 + 1 = 17. Names of 12 characters, such as "  -h, --help", get 17 - 12 = 5 blanks of
  // padding.
  const std::size_t column = 2 + std::string("--wall <file>").size() + 1 + 1;
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "  -h, --help" + std::string(column - 12, ' ') + "Shows this help.");
  std::string rejoined;
  std::size_t i = 1;
  // Wrapped lines are read until their text, rejoined with blanks, is as long as the description.
  for (; i < lines.size() && rejoined.size() < longText.size(); ++i) {
    // The first line may reach 79 characters, the later ones 80.
    EXPECT_LE(lines[i].size(), i == 1 ? 79u : 80u) << lines[i];
    EXPECT_EQ(lines[i].find_first_not_of(' ', i == 1 ? 15 : 0), column) << lines[i];
    rejoined += (rejoined.empty() ? "" : " ") + lines[i].substr(column);
  }
  EXPECT_EQ(rejoined, longText);
  // Over 67 characters shows the first line was filled rather than broken early.
  EXPECT_GT(lines[1].size(), 79u - 12) << "a line is filled before it wraps";
  ASSERT_LT(i + 1, lines.size());
  // The line break inside the description continues at the description column on the next line.
  EXPECT_EQ(lines[i], "  --two" + std::string(column - 7, ' ') + "First line.");
  EXPECT_EQ(lines[i + 1], std::string(column, ' ') + "Second line.");
}

// A word that would end a description's first line in column 80 starts
// the next line, which may reach column 80; no character is lost where a
// line ends, however little follows.
TEST(HelpLayout, TheFirstLineEndsByColumn79AndTheOthersBy80) {
  const std::string names = "--name <v>";      // the description starts in column 14
  // 62 characters: after it a first line has room for 79 - 14 - 62 = 3 more, so " ab" fits and "
  // abc" moves to the next line.
  const std::string word(79 - 14 - 3, 'w');    // leaves 3 columns on the line
  // 66 characters: one more than the 65 a first line holds, but exactly what a later line reaching
  // column 80 holds, so it gets a line of its own and is not split.
  const std::string longer(79 - 14 + 1, 'v');  // one column more
  struct Case {
    std::string description;
    std::vector<std::string> lines;  // the description's part of each line
  };
  const Case cases[] = {
      {word + " ab z", {word + " ab", "z"}},
      {word + " abc z", {word, "abc z"}},
      {word + " abc " + word + " abc", {word, "abc " + word, "abc"}},
      {"x " + longer + " y", {"x", longer, "y"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Lines(HelpLayout({{names, c.description}}));
    ASSERT_EQ(lines.size(), c.lines.size()) << c.description;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The first 14 characters are the names and their gap on the first line, and blanks on every
      // later line.
      EXPECT_EQ(lines[i].substr(0, 14), i == 0 ? "  " + names + "  " : std::string(14, ' '));
      EXPECT_EQ(lines[i].substr(14), c.lines[i]) << c.description;
    }
  }
}

TEST(HelpLayout, NamesWiderThanTheColumnGoOnBelow) {
  // 62 characters of names: the first 50 share the first line with the description after one
  // blank, and the remaining 12 continue on the next line.
  const std::string names = "--" + std::string(60, 'n');
  const std::vector<std::string> lines = Lines(HelpLayout({{names, "Short."}}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "  " + names.substr(0, 50) + " Short.");
  EXPECT_EQ(lines[1], "  " + names.substr(50));
}

}  // namespace
