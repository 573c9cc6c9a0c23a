// The wall file: its sections read into signs, the files refused at start
// (each naming the section and key at fault), the write-back that keeps
// what the program does not know, and the example it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "FileText.h"
#include "SettingsFile.h"
#include "WallFile.h"
#include "WallStore.h"

namespace {

// Tests how a wall file of INI sections becomes a list of signs, and how it is written back. Read
// writes the text into a per-test directory, loads it as a SettingsFile and passes it to ReadWall.
// ReadWall's WallReading carries the signs, a refusal naming section and key, and warnings.
// LoadTwoSigns instead goes through a WallFileStore and two WallSignStore views on it, each loaded
// into its own SimulatorSettings, so edits can be Put and Saved into the same file.
// WallFileStore::Load refuses faulty raw files with a message string.
class WallFileTest : public testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name make the directory unique, so tests never share a wall
    // file; TearDown removes it with all it holds.
    dir = std::filesystem::temp_directory_path() /
          ("wall_file_test_" + std::to_string(::getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    path = (dir / "wall.INI").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  WallReading Read(const std::string& text) {
    WriteFileText(path, text);
    SettingsFile file = SettingsFile::AtPath(path);
    // Loading must succeed here, so the refusals checked by the tests come from ReadWall itself.
    EXPECT_TRUE(file.Load());
    return ReadWall(file);
  }

  // The wall file at path, read, with the stores and settings of its signs
  // "a" and "b".
  struct TwoSigns {
    // Members are built in declaration order, so wall exists before a and b are constructed from
    // it.
    explicit TwoSigns(const std::string& path) : wall(path) {}
    WallFileStore wall;
    WallSignStore a{wall, "sign a"};
    WallSignStore b{wall, "sign b"};
    SimulatorSettings sa, sb;
  };
  // The struct is heap-held and returned by unique_ptr, so the stores built from wall are never
  // moved or copied apart from it. A false result from each Load means no problem was reported.
  std::unique_ptr<TwoSigns> LoadTwoSigns(const std::string& text) {
    WriteFileText(path, text);
    auto signs = std::make_unique<TwoSigns>(path);
    EXPECT_FALSE(signs->wall.Load());
    EXPECT_FALSE(signs->a.Load(signs->sa));
    EXPECT_FALSE(signs->b.Load(signs->sb));
    return signs;
  }

  std::filesystem::path dir;
  std::string path;
};

TEST_F(WallFileTest, SectionsBecomeSignsInTheirOrderWithDefaultsForAbsentKeys) {
  // Three signs are expected: [PC] is no sign section and is skipped, while sign sections keep
  // their file order.
  const WallReading r = Read(
      "[PC]\nRemote=5\n"  // no sign's section: left alone
      "[sign hall-B_2]\nport=10002\nColumns=5\nLine=2\nRows=3\nColor=1\nFLASHON=$20\n"
      "Mine=kept\n"
      "[sign a]\nPort=0\n"
      "[sign b]\nPort=0\n");
  ASSERT_FALSE(r.refusal) << r.refusal->Message();
  ASSERT_EQ(r.signs.size(), 3u);
  EXPECT_EQ(r.signs[0].name, "hall-B_2");
  EXPECT_EQ(r.signs[0].section, "sign hall-B_2");
  const SimulatorSettings& s = r.signs[0].settings;
  EXPECT_EQ(s.remote, 10002) << "keys are matched without regard to case";
  EXPECT_EQ(ChoicesOf(s).columns, "240");
  EXPECT_EQ(ChoicesOf(s).lines, "20");
  EXPECT_EQ(ChoicesOf(s).rows, "4");
  EXPECT_TRUE(s.color);
  // A leading $ reads the value as hexadecimal, so $20 gives 0x20, which is 32.
  EXPECT_EQ(s.eeprom.FlashOn, 0x20);
  EXPECT_EQ(s.eeprom.FlashOff, 5) << "an absent parameter key gives its default";
  EXPECT_EQ(r.signs[1].name, "a");
  EXPECT_EQ(r.signs[1].settings.remote, 0);
  EXPECT_EQ(ChoicesOf(r.signs[1].settings).columns, "96");
  EXPECT_EQ(r.signs[2].settings.remote, 0) << "port 0 (any free port) may be used twice";
}

// Each case is read on its own, and its refusal must name the expected section and key. Its
// message must contain the given words and stay short. In "port twice", $2711 is hexadecimal for
// 10001, so sign c clashes with sign a. In "default port twice", both sections lack Port and so
// both take 10001.
TEST_F(WallFileTest, FaultyFilesAreRefusedNamingSectionAndKey) {
  struct Case {
    const char* what;
    std::string text;
    std::string section;  // at fault
    std::string key;      // at fault (empty: the section as a whole)
    std::string says;     // part of the message
  };
  // clang-format off
  const Case cases[] = {
      {"no sign", "[PC]\nRemote=10001\n", "", "", "no section [sign NAME]"},
      {"empty file", "", "", "", "no section [sign NAME]"},
      {"name with a blank", "[sign a b]\nPort=1\n", "sign a b", "", "letters, digits"},
      {"name with a dot", "[sign a.b]\nPort=1\n", "sign a.b", "", "letters, digits"},
      {"no name", "[sign]\nPort=1\n", "sign", "", "letters, digits"},
      {"name twice in other case", "[sign A]\nPort=1\n[sign x]\nPort=2\n[sign\ta]\nPort=3\n",
       "sign\ta", "", "[sign A] too"},
      {"port twice", "[sign a]\nPort=10001\n[sign b]\nPort=10002\n[sign c]\nPort=$2711\n",
       "sign c", "Port", "10001 is the port of [sign a] too"},
      {"default port twice", "[sign a]\n[sign b]\n", "sign b", "Port", "10001"},
      {"port too high", "[sign a]\nPort=65536\n", "sign a", "Port", "'65536'"},
      {"port negative", "[sign a]\nPort=-1\n", "sign a", "Port", "port number"},
      {"port no number", "[sign a]\nPort=ten\n", "sign a", "Port", "'ten'"},
      {"port empty", "[sign a]\nPort=\n", "sign a", "Port", "''"},
      {"columns beyond list", "[sign a]\nPort=1\nColumns=6\n", "sign a", "Columns", "5 (240)"},
      {"columns as LEDs", "[sign a]\nPort=1\nColumns=96\n", "sign a", "Columns", "0 (96)"},
      {"line negative", "[sign a]\nPort=1\nLine=-1\n", "sign a", "Line", "'-1'"},
      {"rows beyond list", "[sign a]\nPort=1\nRows=4\n", "sign a", "Rows", "3 (4)"},
      {"colour word", "[sign a]\nPort=1\nColor=yes\n", "sign a", "Color", "0 (off) or 1 (on)"},
      {"colour two", "[sign a]\nPort=1\nColor=2\n", "sign a", "Color", "'2'"},
      {"parameter no number", "[sign a]\nPort=1\nFLASHOFF=5x\n", "sign a", "FLASHOFF",
       "not an integer"},
      {"parameter beyond 32 bits", "[sign a]\nPort=1\nFLASHON=99999999999\n", "sign a", "FLASHON",
       "'99999999999' is out of range (-2147483648 to 2147483647)"},
      {"value of 200,000 digits", "[sign a]\nPort=1\nFLASHON=" + std::string(200000, '9') + "\n",
       "sign a", "FLASHON", "'" + std::string(80, '9') + "… (200000 bytes in all)' is out of range"},
      {"a later sign at fault", "[sign a]\nPort=1\n[sign b]\nPort=2\nCLEAR=?\n", "sign b", "CLEAR",
       "'?'"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WallReading r = Read(c.text);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->section, c.section);
    EXPECT_EQ(r.refusal->key, c.key);
    const std::string message = r.refusal->Message();
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    // The 200,000-digit case shows how this holds: the value is quoted as its first 80 characters
    // plus its byte count.
    EXPECT_LT(message.size(), 300u) << "a value is quoted cut short";
    if (!c.section.empty()) {
      // A message about one key starts "[section] key:", and one about a whole section starts
      // "[section]:". rfind at position 0 tests for that prefix.
      EXPECT_EQ(message.rfind("[" + c.section + "]" + (c.key.empty() ? ":" : " " + c.key + ":"), 0),
                0u)
          << message;
    }
  }
}

// Put only stages sign a's change, and Save on sign b writes the file. Both edits must reach the
// file. Every line the program does not know must survive: the leading comment, [notes], Mine and
// Other.
TEST_F(WallFileTest, WritingASignBackKeepsEverySectionAndKeyTheProgramDoesNotKnow) {
  const auto loaded = LoadTwoSigns(
      "; the hall\n[sign a]\nPort=10001\nMine=1\n[notes]\nx=y\n[sign b]\nPort=10002\n"
      "Columns=1\nOther=two words\n");
  // The structured binding names the struct's five members by reference, in declaration order.
  auto& [wall, a, b, sa, sb] = *loaded;
  EXPECT_EQ(sb.columns, 1);
  sa.eeprom.FlashOn = 33;
  sb.color = true;
  a.Put(sa);
  ASSERT_FALSE(b.Save(sb)) << "Save writes the file";

  SettingsFile back = SettingsFile::AtPath(path);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetString("sign a", "Mine", ""), "1");
  EXPECT_EQ(back.GetString("notes", "x", ""), "y");
  EXPECT_EQ(back.GetString("sign b", "Other", ""), "two words");
  EXPECT_EQ(back.GetInteger("sign a", "FLASHON", 0), 33) << "Put reaches the file with Save";
  EXPECT_EQ(back.GetInteger("sign b", "Color", 0), 1);
  EXPECT_EQ(back.GetInteger("sign b", "Port", 0), 10002);
  EXPECT_NE(ReadFileText(path).find("; the hall"), std::string::npos);
  // Reading the written file again shows the write-back is still a valid wall with both signs.
  const WallReading again = ReadWall(back);
  ASSERT_FALSE(again.refusal) << again.refusal->Message();
  EXPECT_EQ(again.signs.size(), 2u);
}

// WallFileStore::Load refuses a file SettingsFile would take only in part. Its message starts with
// the path, then the file line at fault, and the file is left unchanged.
TEST_F(WallFileTest, FilesTheReaderWouldTakeOnlyInPartAreRefusedNamingFileLineAndFault) {
  struct Case {
    const char* what;
    std::string text;
    std::string says;  // after "<file>: "
  };
  using namespace std::string_literals;
  // clang-format off
  const Case cases[] = {
      {"section twice", "[sign a]\nPort=1\n[sign b]\nPort=2\n\n[sign a]\nColumns=1\n",
       "line 6 repeats the section [sign a]"},
      {"section twice in other case", "; hall\n[sign a]\nPort=1\n[SIGN A]\nPort=2\n",
       "line 4 repeats the section [SIGN A]"},
      {"line without '='", "[sign a]\nPort 23456\n",
       "line 2 is no section, key=value line or comment"},
      {"NUL byte", "[sign a]\nPort=1\r\nColumns=1\0\n"s,
       "line 3 holds byte 0x00 at offset 26, so it is no text file"},
      {"binary", "\x7F" "ELF\x02\x01\x01\n[sign a]\n", "line 1 holds byte 0x7F at offset 0"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(path, c.text);
    WallFileStore wall(path);
    const auto why = wall.Load();
    ASSERT_TRUE(why);
    EXPECT_EQ(why->rfind(path + ": " + c.says, 0), 0u) << *why;
    EXPECT_EQ(ReadFileText(path), c.text) << "a refused file stays as it was";
  }
}

TEST_F(WallFileTest, AFileLargerThanTheReadIsRefusedAtTheLineThatReachesTheLimit) {
  // A sign after a long line would be missing if the file were read in part.
  std::string text =
      "[sign a]\nPort=1\n; " + std::string((16u << 20) + 10, 'x') + "\n[sign b]\nPort=2\n";
  WriteFileText(path, text);
  WallFileStore wall(path);
  const auto why = wall.Load();
  ASSERT_TRUE(why);
  EXPECT_EQ(why->rfind(path + ": line 3 reaches the limit of 16 MiB", 0), 0u) << *why;
}

// The first Save, with nothing changed, must reproduce the file byte for byte. That keeps the
// lower-case "port", the 0x10 and $FF spellings and the leading comment.
TEST_F(WallFileTest, WritingBackChangesOnlyTheKeysWhoseValueChangedInTheirOwnForm) {
  const std::string text =
      "; the hall\n[sign a]\nport=10001\nColumns=1\nFLASHON=0x10\nADRESA=$FF\nColor=1\n"
      "[sign b]\nPort=10002\n";
  const auto loaded = LoadTwoSigns(text);
  auto& [wall, a, b, sa, sb] = *loaded;
  a.Put(sa);
  ASSERT_FALSE(b.Save(sb));
  EXPECT_EQ(ReadFileText(path), text) << "nothing changed: not a byte differs";

  // Changing three values then shows the rules. Columns is rewritten where it stands. FLASHOFF,
  // absent before, is appended to the end of [sign a]. Sign b's FlashOn is appended in decimal as
  // 32.
  sa.eeprom.FlashOff = 9;  // absent before: added
  sa.columns = 2;          // changed: rewritten in its place
  sb.eeprom.FlashOn = 0x20;
  a.Put(sa);
  ASSERT_FALSE(b.Save(sb));
  // Blank lines between sections are the writer's layout; every other line
  // is compared.
  std::string lines = ReadFileText(path);
  // Each pass removes one newline of a "\n\n" pair until none remain, so the blank lines the
  // writer places between sections do not affect the comparison.
  for (std::size_t blank; (blank = lines.find("\n\n")) != std::string::npos;) lines.erase(blank, 1);
  EXPECT_EQ(lines,
            "; the hall\n[sign a]\nport=10001\nColumns=2\nFLASHON=0x10\nADRESA=$FF\nColor=1\n"
            "FLASHOFF=9\n[sign b]\nPort=10002\nFLASHON=32\n");
}

// Exactly three warnings are expected. [sign a] Colour is named once, though colour=2 repeats it
// in another case. [sign a] Mine comes next, then [sign b] Colour. flashon is taken as FLASHON
// whatever its case, and [notes] is not checked.
TEST_F(WallFileTest, KeysNoSignUsesAreNamedOnceEachAndTheWallStillReads) {
  const WallReading r = Read(
      "[notes]\nColour=1\n"  // not a sign's section: the user's own
      "[sign a]\nPort=1\nColour=1\nflashon=3\nMine=x\ncolour=2\n"
      "[sign b]\nPort=2\nColour=0\n");
  ASSERT_FALSE(r.refusal) << r.refusal->Message();
  EXPECT_EQ(r.signs.size(), 2u);
  ASSERT_EQ(r.warnings.size(), 3u);
  EXPECT_EQ(r.warnings[0].rfind("[sign a] Colour: not a key of a sign", 0), 0u) << r.warnings[0];
  EXPECT_EQ(r.warnings[1].rfind("[sign a] Mine: ", 0), 0u) << r.warnings[1];
  EXPECT_EQ(r.warnings[2].rfind("[sign b] Colour: ", 0), 0u) << r.warnings[2];
}

// A path with no file behind it must give a refusal that names the file.
TEST_F(WallFileTest, AMissingWallFileIsRefused) {
  WallFileStore wall((dir / "none.INI").string());
  const auto why = wall.Load();
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("none.INI"), std::string::npos);
}

// WallExample(count) must read without refusal, giving count signs on ports 10001 upward, each
// with every list choice made.
TEST_F(WallFileTest, TheExampleIsAWallOfMixedSizesOnConsecutivePorts) {
  for (int count : {1, 12, 100}) {
    SCOPED_TRACE(count);
    const WallReading r = Read(WallExample(count));
    ASSERT_FALSE(r.refusal) << r.refusal->Message();
    ASSERT_EQ(r.signs.size(), static_cast<std::size_t>(count));
    std::set<std::string> sizes;
    for (int i = 0; i < count; ++i) {
      const SimulatorSettings& s = r.signs[static_cast<std::size_t>(i)].settings;
      EXPECT_EQ(s.remote, 10001 + i);
      EXPECT_FALSE(UnchosenList(s));
      const DisplayChoices c = ChoicesOf(s);
      // Each size is written as columns x lines x rows, with "c" added for colour, so equal sizes
      // fall together in the set.
      sizes.insert(c.columns + "x" + c.lines + "x" + c.rows + (c.color ? "c" : ""));
    }
    // Six distinct sizes are expected once count reaches six: one for a single sign, six for 12
    // and for 100.
    EXPECT_EQ(sizes.size(), std::min<std::size_t>(static_cast<std::size_t>(count), 6u));
  }
}

}  // namespace
