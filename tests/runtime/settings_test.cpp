// The simulator's settings file: what each stored text reads as, and what
// a write leaves in the file.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QTemporaryDir>

#include "FileText.h"
#include "SettingsFile.h"
#include "SettingsStore.h"
#include "SimulatorSettings.h"

namespace {

// Each test gets its own temporary folder; ReadFrom writes the given text to signview.INI there,
// loads it through SettingsFile and returns what ReadSimulatorSettings makes of it, so a case
// needs only the file's text.
class SimulatorSettingsTest : public testing::Test {
protected:
  std::string Path() const { return dir.filePath("signview.INI").toStdString(); }
  SimulatorSettings ReadFrom(const std::string& content) {
    WriteFileText(Path(), content);
    SettingsFile file = SettingsFile::AtPath(Path());
    // A failed load is recorded as a failure here, but the read still runs, so the case's own
    // expectation is checked too.
    EXPECT_TRUE(file.Load());
    return ReadSimulatorSettings(file);
  }
  QTemporaryDir dir;
};

// No file exists at the path yet, and Load must still succeed; every field then holds its default.
TEST_F(SimulatorSettingsTest, WithoutAFileEveryValueIsItsDefault) {
  SettingsFile file = SettingsFile::AtPath(Path());
  ASSERT_TRUE(file.Load());
  const SimulatorSettings s = ReadSimulatorSettings(file);
  const DeviceParameters& p = s.eeprom;
  // Each field is widened to int64_t so that fields of different types share one table and one
  // loop, and each row's name tells which one failed.
  const struct {
    const char* name;
    int64_t value, expected;
  } values[] = {
      // clang-format off
      {"remote", s.remote, 10001},     {"columns", s.columns, 0},       {"line", s.line, 0},
      {"rows", s.rows, 0},             {"color", s.color, 0},           {"Adresa", p.Adresa, 127},
      {"JasStatus", p.JasStatus, 0},   {"JasCount", p.JasCount, 50},    {"Paging", p.Paging, 0},
      {"ActualText", p.ActualText, 0}, {"NumberText", p.NumberText, 0}, {"Init", p.Init, 0},
      {"Clear", p.Clear, 76},          {"Control", p.Control, 0},       {"FlashOn", p.FlashOn, 10},
      {"FlashOff", p.FlashOff, 5},     {"SumaOff", p.SumaOff, 0},       {"OdpovedOff", p.OdpovedOff, 0},
      {"zoom", s.zoom, 1},
      // clang-format on
  };
  for (const auto& v : values) EXPECT_EQ(v.value, v.expected) << v.name;
  // ChoicesOf maps the stored indexes to list texts: index 0 of each list gives 96 columns, 10
  // lines and 1 row.
  const DisplayChoices choices = ChoicesOf(s);
  EXPECT_EQ(choices.columns, "96");
  EXPECT_EQ(choices.lines, "10");
  EXPECT_EQ(choices.rows, "1");
}

// Each case writes one file and reads back one field through its lambda.
TEST_F(SimulatorSettingsTest, StoredTextsReadAsTheFileRulesSay) {
  struct Case {
    const char* content;
    std::function<int64_t(const SimulatorSettings&)> field;
    int64_t expected;
  };
  auto jasCount = [](const SimulatorSettings& s) { return int64_t{s.eeprom.JasCount}; };
  auto adresa = [](const SimulatorSettings& s) { return int64_t{s.eeprom.Adresa}; };
  auto remote = [](const SimulatorSettings& s) { return int64_t{s.remote}; };
  auto color = [](const SimulatorSettings& s) { return int64_t{s.color}; };
  auto zoom = [](const SimulatorSettings& s) { return int64_t{s.zoom}; };
  // The expected numbers set the rules. A 0x, 0X or $ prefix reads as hex, so 1F is 31. Empty or
  // non-numeric text keeps the default 50. A negative count stays negative. ADRESA=300 gives 44
  // (300 − 256) and -1 gives 255, so the address keeps only its low byte. Color turns any nonzero
  // number into 1 and a non-number into 0. A zoom outside 1 to 3, or one found outside [View],
  // falls back to 1.
  const Case cases[] = {
      {"[EEPROM]\nJASCOUNT=0x1F\n", jasCount, 31},
      {"[EEPROM]\nJASCOUNT=0X1F\n", jasCount, 31},
      {"[EEPROM]\nJASCOUNT=$1F\n", jasCount, 31},
      {"[EEPROM]\nJASCOUNT=abc\n", jasCount, 50},
      {"[EEPROM]\nJASCOUNT=\n", jasCount, 50},
      {"[EEPROM]\nJASCOUNT=-7\n", jasCount, -7},
      {"[EEPROM]\nADRESA=300\n", adresa, 44},
      {"[EEPROM]\nADRESA=-1\n", adresa, 255},
      {"[PC]\nRemote=10002\n", remote, 10002},
      {"[PC]\nRemote=port\n", remote, 10001},
      {"[PC]\nColor=1\n", color, 1},
      {"[PC]\nColor=5\n", color, 1},
      {"[PC]\nColor=0\n", color, 0},
      {"[PC]\nColor=yes\n", color, 0},
      {"[View]\nZoom=3\n", zoom, 3},
      {"[View]\nZoom=0\n", zoom, 1},  // outside 1 to 3: the designed size
      {"[View]\nZoom=4\n", zoom, 1},
      {"[View]\nZoom=big\n", zoom, 1},
      {"[PC]\nZoom=2\n", zoom, 1},  // only in its own section
  };
  for (const Case& c : cases) EXPECT_EQ(c.field(ReadFrom(c.content)), c.expected) << c.content;
}

// The fourth value of DisplayChoices is the color flag. An index outside its list leaves that
// choice empty, as Columns=6, Line=-1 and Rows=4 show.
TEST_F(SimulatorSettingsTest, StoredItemIndexesChooseTheListItems) {
  struct Case {
    const char* content;
    DisplayChoices expected;
  };
  const Case cases[] = {
      {"[PC]\nColumns=2\n", {"128", "10", "1", false}},
      {"[PC]\nColumns=5\nLine=2\nRows=3\nColor=1\n", {"240", "20", "4", true}},
      {"[PC]\nColumns=6\n", {"", "10", "1", false}},  // outside the list: nothing chosen
      {"[PC]\nLine=-1\n", {"96", "", "1", false}},
      {"[PC]\nRows=4\n", {"96", "10", "", false}},
  };
  for (const Case& c : cases) {
    const DisplayChoices got = ChoicesOf(ReadFrom(c.content));
    EXPECT_EQ(got.columns, c.expected.columns) << c.content;
    EXPECT_EQ(got.lines, c.expected.lines) << c.content;
    EXPECT_EQ(got.rows, c.expected.rows) << c.content;
    EXPECT_EQ(got.color, c.expected.color) << c.content;
  }
}

// The starting file has an out-of-range ADRESA, an unknown key in a known section and an unknown
// section. The write must normalise the first and keep the other two.
TEST_F(SimulatorSettingsTest, AWriteStoresEveryKeyInOrderAndKeepsUnknownOnes) {
  WriteFileText(Path(),
                "[PC]\nRemote=10001\nWindowLeft=40\n[EEPROM]\nADRESA=300\n[Extra]\nNote=kept\n");
  SettingsFile file = SettingsFile::AtPath(Path());
  ASSERT_TRUE(file.Load());
  SimulatorSettings s = ReadSimulatorSettings(file);
  // The address is already cut to a byte when read, so the write stores ADRESA=44, not the file's
  // 300.
  EXPECT_EQ(s.eeprom.Adresa, 44);
  s.remote = 10005;
  s.columns = 4;
  s.color = true;
  s.eeprom.FlashOn = 5;
  s.eeprom.FlashOff = 15;
  s.zoom = 2;
  WriteSimulatorSettings(file, s);
  ASSERT_EQ(file.Save(), std::nullopt);

  const std::string text = ReadFileText(Path());
  const char* inOrder[] = {
      "[PC]",         "Remote=10005", "Columns=4",   "Line=0",      "Rows=0",    "Color=1",
      "[EEPROM]",     "ADRESA=44",    "JASSTATUS=0", "JASCOUNT=50", "PAGING=0",  "ACTUALTEXT=0",
      "NUMBERTEXT=0", "INIT=0",       "CLEAR=76",    "CONTROL=0",   "FLASHON=5", "FLASHOFF=15",
      "SUMAOFF=0",    "ODPOVEDOFF=0", "[View]",      "Zoom=2"};
  // at moves to each match, so every key must appear at or after the one before it. Searching from
  // found rather than found + 1 is enough because no two expected lines are equal.
  std::size_t at = 0;
  for (const char* line : inOrder) {
    const std::size_t found = text.find(std::string(line) + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << " missing or out of order in\n" << text;
    at = found;
  }
  // Keys and sections the settings do not know survive the write.
  EXPECT_NE(text.find("WindowLeft=40\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Extra]\nNote=kept\n"), std::string::npos) << text;

  // A fresh SettingsFile reloads from disk, so the equality checks the saved text rather than the
  // object that was written.
  SettingsFile again = SettingsFile::AtPath(Path());
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(ReadSimulatorSettings(again), s);
}

}  // namespace

namespace {

// XDG_CONFIG_HOME set for a test's life, and put back after it.
class ConfigHome {
public:
  // The earlier value, if there was one, is kept so that the destructor can restore it, or unset
  // the variable when there was none.
  explicit ConfigHome(const std::string& path) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ConfigHome() {
    if (old_)
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // A copy would restore the variable a second time, so copying is deleted.
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

private:
  std::optional<std::string> old_;
};

// The store of a program installed under a prefix (<prefix>/bin beside
// <prefix>/share/lumidot), whose settings live in the configuration folder:
// a program that writes them back (the running sign) is told where at its
// first start; one that only reads them (--render) is not, since nothing
// will be written there. What the file itself is worth saying (no text INI
// file) is said to both.
TEST(FileSettingsStoreTest, OnlyAWritingProgramIsToldWhereAFirstSaveGoes) {
  // The prefix is built with bin and share/lumidot folders, and the configuration home is pointed
  // inside the same temporary root. The settings path the store picks is therefore known in
  // advance.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const std::string prefix = root.filePath("usr").toStdString();
  ASSERT_TRUE(QDir().mkpath(root.filePath("usr/bin")));
  ASSERT_TRUE(QDir().mkpath(root.filePath("usr/share/lumidot")));
  const ConfigHome configHome(root.filePath("config").toStdString());
  const auto open = [&prefix] { return SettingsFile::ForProgram(prefix + "/bin", "signview.INI"); };
  const std::string config = root.filePath("config/lumidot/signview.INI").toStdString();

  const struct {
    FileSettingsStore::Use use;
    bool toldWhere;
  } cases[] = {{FileSettingsStore::Use::kReadAndWrite, true},
               {FileSettingsStore::Use::kReadOnly, false}};
  // In both cases no file exists yet at the configuration path. Load still succeeds and ReadPath
  // names that path, but only a read-and-write store gets a note about where the first save goes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toldWhere ? "read and write" : "read only");
    FileSettingsStore store(open, c.use);
    SimulatorSettings settings;
    ASSERT_EQ(store.Load(settings), std::nullopt);
    EXPECT_EQ(store.ReadPath(), config);
    const std::vector<std::string> expected =
        c.toldWhere ? std::vector<std::string>{"The settings are kept in " + config +
                                               " (written when the program ends)"}
                    : std::vector<std::string>{};
    EXPECT_EQ(store.Notes(), expected);
  }

  // A file that is no text INI file is said to a reader too.
  ASSERT_TRUE(QDir().mkpath(root.filePath("config/lumidot")));
  // The control bytes come after Remote=3001. A read-only reader still gets exactly one note,
  // naming the file as no text INI file, and it keeps the value read before those bytes.
  WriteFileText(config, "[PC]\nRemote=3001\n\x01\x02\x03 binary\n");
  FileSettingsStore reader(open, FileSettingsStore::Use::kReadOnly);
  SimulatorSettings settings;
  ASSERT_EQ(reader.Load(settings), std::nullopt);
  ASSERT_EQ(reader.Notes().size(), 1u);
  EXPECT_NE(reader.Notes()[0].find("is not a text INI file"), std::string::npos);
  EXPECT_EQ(settings.remote, 3001);
}

}  // namespace
