#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "SaverChild.h"
#include "SettingsFile.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every test works in a fresh folder of its own, with the user's
// configuration folder pointed into it.
class SettingsFileTest : public testing::Test {
protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "settings_file_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    if (oldConfigHome_) {
      setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ec;
    fs::permissions(root_ / "exe", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  // The names in folder other than the settings files themselves.
  std::vector<std::string> Leftovers(const fs::path& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename() != keep) names.push_back(entry.path().filename());
    }
    return names;
  }

  fs::path root_;
  std::optional<std::string> oldConfigHome_;
};

TEST_F(SettingsFileTest, ValuesSurviveASaveAndAreWrittenAsKeyEqualsValue) {
  const fs::path path = root_ / "signsend.INI";
  SettingsFile out = SettingsFile::AtPath(path);
  ASSERT_TRUE(out.Load());  // no file yet: all defaults, no error
  out.SetString("PC", "IPAddress", "10.0.0.7");
  out.SetInteger("PC", "Remote", -12);
  out.SetBool("PC", "Color", true);
  out.SetString("TEXT", "0", "a, b; \"c\" $1F");  // kept as it is: no quotes, no list
  ASSERT_EQ(out.Save(), std::nullopt);

  EXPECT_EQ(NonEmptyLines(ReadText(path)),
            (std::vector<std::string>{"[PC]", "IPAddress=10.0.0.7", "Remote=-12", "Color=1",
                                      "[TEXT]", "0=a, b; \"c\" $1F"}));

  SettingsFile in = SettingsFile::AtPath(path);
  ASSERT_TRUE(in.Load());
  EXPECT_EQ(in.GetString("PC", "IPAddress", ""), "10.0.0.7");
  EXPECT_EQ(in.GetInteger("PC", "Remote", 0), -12);
  EXPECT_TRUE(in.GetBool("PC", "Color", false));
  EXPECT_EQ(in.GetString("TEXT", "0", ""), "a, b; \"c\" $1F");
  EXPECT_EQ(in.GetString("TEXT", "1", "none"), "none");
  // Section and key names ignore case, as in Windows profile files.
  EXPECT_EQ(in.GetString("pc", "ipaddress", ""), "10.0.0.7");
}

TEST_F(SettingsFileTest, KeysAndSectionsTheProgramDoesNotKnowAreKept) {
  const fs::path path = root_ / "signview.INI";
  WriteText(path,
            "; written by hand\r\n[PC]\r\nRemote=10001\r\nWindowX=40\r\n"
            "[Other]\r\nkey=value with spaces\r\n");
  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  settings.SetInteger("PC", "Remote", 2000);
  settings.SetInteger("EEPROM", "ADRESA", 127);
  ASSERT_EQ(settings.Save(), std::nullopt);

  SettingsFile again = SettingsFile::AtPath(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetInteger("PC", "Remote", 0), 2000);
  EXPECT_EQ(again.GetInteger("PC", "WindowX", 0), 40);
  EXPECT_EQ(again.GetString("Other", "key", ""), "value with spaces");
  EXPECT_EQ(again.GetInteger("EEPROM", "ADRESA", 0), 127);
  EXPECT_NE(ReadText(path).find("; written by hand"), std::string::npos);
}

TEST_F(SettingsFileTest, SectionsAndKeysAreListedInTheOrderOfTheFile) {
  const fs::path path = root_ / "wall.INI";
  WriteText(path, "[sign B]\nPort=2\nzeta=1\nalpha=2\n[sign A]\nPort=1\n[empty]\n");
  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  settings.SetString("new", "Key", "1");
  settings.SetString("sign B", "Added", "3");
  EXPECT_EQ(settings.Sections(), (std::vector<std::string>{"sign B", "sign A", "empty", "new"}));
  EXPECT_EQ(settings.Keys("sign B"), (std::vector<std::string>{"Port", "zeta", "alpha", "Added"}));
  EXPECT_EQ(settings.Keys("SIGN b"), settings.Keys("sign B")) << "names ignore case";
  EXPECT_TRUE(settings.Keys("empty").empty());
  EXPECT_TRUE(settings.Keys("missing").empty());
}

TEST_F(SettingsFileTest, IntegersAreDecimalOrHexadecimalAndAnythingElseGivesTheDefault) {
  const fs::path path = root_ / "numbers.INI";
  WriteText(path,
            "[N]\ndecimal=300\nnegative=-5\nblanks=  42  \ndollar=$1F\nzerox=0x1F\n"
            "zeroX=0X1f\nletters=abc\nempty=\ntrailing=12abc\nhuge=99999999999\n");
  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  const struct {
    const char* key;
    int32_t expected;
  } cases[] = {
      {"decimal", 300}, {"negative", -5}, {"blanks", 42},  {"dollar", 31},
      {"zerox", 31},    {"zeroX", 31},    {"letters", 77}, {"empty", 77},
      {"trailing", 77}, {"huge", 77},     {"missing", 77},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings.GetInteger("N", c.key, 77), c.expected) << c.key;
  }
}

TEST_F(SettingsFileTest, BooleansAreWrittenAsOneOrZeroAndReadAsIntegers) {
  const fs::path path = root_ / "flags.INI";
  WriteText(path, "[B]\ntwo=2\nzero=0\nhex=$0\nword=yes\n");
  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  EXPECT_TRUE(settings.GetBool("B", "two", false));
  EXPECT_FALSE(settings.GetBool("B", "zero", true));
  EXPECT_FALSE(settings.GetBool("B", "hex", true));
  EXPECT_TRUE(settings.GetBool("B", "word", true));  // not a number: the default
  EXPECT_FALSE(settings.GetBool("B", "word", false));
  EXPECT_TRUE(settings.GetBool("B", "missing", true));

  settings.SetBool("B", "two", false);
  settings.SetBool("B", "zero", true);
  ASSERT_EQ(settings.Save(), std::nullopt);
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("two=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("zero=1\n"), std::string::npos) << text;
}

TEST_F(SettingsFileTest, ALineBreakInAValueCannotMakeKeysOfItsOwn) {
  const fs::path path = root_ / "lines.INI";
  SettingsFile settings = SettingsFile::AtPath(path);
  settings.SetString("TEXT", "0", "first\r\n[PC]\nPort=1");
  ASSERT_EQ(settings.Save(), std::nullopt);

  SettingsFile again = SettingsFile::AtPath(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetString("TEXT", "0", ""), "first  [PC] Port=1");
  EXPECT_EQ(again.GetString("PC", "Port", "none"), "none");
}

// What the INI writer alone would lose of a text file: the value after the
// first of a key given twice (another program's section may hold such keys;
// the first is the one read, as Windows reads it) and the comments after the
// last key.
TEST_F(SettingsFileTest, KeysGivenTwiceAndCommentsAtTheEndAreKept) {
  const fs::path path = root_ / "signview.INI";
  WriteText(path,
            "; opening\n[PC]\nRemote=1\nRemote=2\n[Other]\n; about k\nk=a\nk=b\n"
            "; closing note\n\n; last\n");
  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(settings.GetInteger("PC", "Remote", 0), 1);
  EXPECT_EQ(settings.GetString("Other", "k", ""), "a");
  settings.SetInteger("PC", "Remote", 5);
  ASSERT_EQ(settings.Save(), std::nullopt);

  EXPECT_EQ(NonEmptyLines(ReadText(path)),
            (std::vector<std::string>{"; opening", "[PC]", "Remote=5", "[Other]", "; about k",
                                      "k=a", "k=b", "; closing note", "; last"}));
  SettingsFile again = SettingsFile::AtPath(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.LoadNote(), std::nullopt);
  ASSERT_EQ(again.Save(), std::nullopt);  // the comments are not doubled
  EXPECT_EQ(NonEmptyLines(ReadText(path)).size(), 9u);
}

// The file stays a text file whatever the programs store: a control byte
// in a value would make the next start take it for a binary file.
TEST_F(SettingsFileTest, AControlByteInAValueIsStoredAsABlank) {
  const fs::path path = root_ / "signsend.INI";
  SettingsFile settings = SettingsFile::AtPath(path);
  settings.SetString("TEXT", "0",
                     "a\x01"
                     "b\tc\x1B[1m\x7F");
  ASSERT_EQ(settings.Save(), std::nullopt);

  SettingsFile again = SettingsFile::AtPath(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.LoadNote(), std::nullopt);
  EXPECT_EQ(again.GetString("TEXT", "0", ""), "a b\tc [1m");
}

TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const fs::path path = root_ / "signview.INI";
  const std::string old = "[PC]\nRemote=10001\n";
  WriteText(path, old);
  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  settings.SetString("PC", "Long", std::string(4096, 'x'));

  // Files may grow to 64 bytes only, so writing the new file fails half
  // way, as on a full disk.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::optional<std::string> error = settings.Save();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(error, "Unable to write to " + path.string());
  EXPECT_EQ(ReadText(path), old);
  EXPECT_EQ(Leftovers(root_, "signview.INI"), std::vector<std::string>{});
}

TEST_F(SettingsFileTest, ASaveThatCannotRenameRemovesItsTemporaryFile) {
  // A folder where the file should be: the new file is written but cannot
  // take its place.
  const fs::path path = root_ / "signview.INI";
  fs::create_directory(path);
  SettingsFile settings = SettingsFile::AtPath(path);
  EXPECT_FALSE(settings.Load());  // exists, but is no readable file
  settings.SetInteger("PC", "Remote", 1);
  EXPECT_EQ(settings.Save(), "Unable to write to " + path.string());
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(Leftovers(root_, "signview.INI"), std::vector<std::string>{});
}

TEST_F(SettingsFileTest, ASaveBelowARegularFileNamesTheFile) {
  WriteText(root_ / "plain", "not a folder");
  const fs::path path = root_ / "plain" / "signsend.INI";
  SettingsFile settings = SettingsFile::AtPath(path);
  EXPECT_TRUE(settings.Load());
  settings.SetString("PC", "Port", "10001");
  EXPECT_EQ(settings.Save(), "Unable to write to " + path.string());
}

TEST_F(SettingsFileTest, ASaveIntoAMissingFolderFailsAndMakesNoFolder) {
  const fs::path path = root_ / "no" / "such" / "signview.INI";
  SettingsFile settings = SettingsFile::AtPath(path);
  EXPECT_TRUE(settings.Load());  // missing: the defaults
  settings.SetInteger("PC", "Remote", 1);
  EXPECT_EQ(settings.Save(), "Unable to write to " + path.string());
  EXPECT_FALSE(fs::exists(root_ / "no"));
}

TEST_F(SettingsFileTest, ASymbolicLinkIsWrittenThroughAndStaysALink) {
  fs::create_directory(root_ / "kept");
  WriteText(root_ / "kept" / "mine.INI", "[PC]\nRemote=1\n");
  fs::create_symlink("kept/mine.INI", root_ / "signview.INI");
  SettingsFile settings = SettingsFile::AtPath(root_ / "signview.INI");
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(settings.GetInteger("PC", "Remote", 0), 1);
  settings.SetInteger("PC", "Remote", 2);
  ASSERT_EQ(settings.Save(), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(root_ / "signview.INI"));
  EXPECT_EQ(ReadText(root_ / "kept" / "mine.INI"), "[PC]\nRemote=2\n");
  EXPECT_EQ(Leftovers(root_, "signview.INI"), std::vector<std::string>{"kept"});
  EXPECT_EQ(Leftovers(root_ / "kept", "mine.INI"), std::vector<std::string>{});
}

TEST_F(SettingsFileTest, ASaveKeepsTheModeOfTheOldFile) {
  const fs::path path = root_ / "shared.INI";
  WriteText(path, "[PC]\n");
  fs::permissions(path, fs::perms(0640));
  SettingsFile settings = SettingsFile::AtPath(path);
  settings.SetInteger("PC", "Remote", 5);
  ASSERT_EQ(settings.Save(), std::nullopt);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
}

// A save that changes nothing leaves the file as it is (no new file, no
// wait for the disk); one that changes a value replaces it.
TEST_F(SettingsFileTest, ASaveThatChangesNothingLeavesTheFileAlone) {
  const fs::path path = root_ / "same.INI";
  auto inode = [&] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  SettingsFile first = SettingsFile::AtPath(path);
  first.SetInteger("PC", "Remote", 5);
  ASSERT_EQ(first.Save(), std::nullopt);
  const ino_t written = inode();
  ASSERT_NE(written, 0u);

  SettingsFile same = SettingsFile::AtPath(path);
  ASSERT_TRUE(same.Load());
  same.SetInteger("PC", "Remote", 5);
  ASSERT_EQ(same.Save(), std::nullopt);
  EXPECT_EQ(inode(), written) << "the file was replaced by the same bytes";

  SettingsFile changed = SettingsFile::AtPath(path);
  ASSERT_TRUE(changed.Load());
  changed.SetInteger("PC", "Remote", 6);
  ASSERT_EQ(changed.Save(), std::nullopt);
  EXPECT_NE(inode(), written);
  EXPECT_NE(ReadText(path).find("Remote=6"), std::string::npos);
}

TEST_F(SettingsFileTest, AWritableProgramFolderKeepsTheFileBesideTheProgram) {
  fs::create_directory(root_ / "exe");
  SettingsFile settings = SettingsFile::ForProgram(root_ / "exe", "signsend.INI");
  EXPECT_EQ(settings.Path(), (root_ / "exe" / "signsend.INI").string());
  EXPECT_EQ(settings.ReadPath(), settings.Path());
}

TEST_F(SettingsFileTest, AFileBesideTheProgramNeedsNoNote) {
  // A build folder: bin, but no share/lumidot beside it.
  fs::create_directories(root_ / "build" / "bin");
  SettingsFile settings = SettingsFile::ForProgram(root_ / "build" / "bin", "signsend.INI");
  EXPECT_EQ(settings.Path(), (root_ / "build" / "bin" / "signsend.INI").string());
  EXPECT_EQ(settings.FirstUseNote(), std::nullopt);
}

// An installed program (<prefix>/bin with <prefix>/share/lumidot beside it)
// keeps its settings in the configuration folder even where it could write
// its own folder (root in /usr/bin): the package owns that folder. The
// first start there names the file once; after the first save there is no
// more note.
TEST_F(SettingsFileTest, AnInstalledProgramUsesTheConfigurationFolderAndNamesItOnce) {
  const fs::path exe = root_ / "usr" / "bin";
  fs::create_directories(exe);
  fs::create_directories(root_ / "usr" / "share" / "lumidot" / "fonts");
  fs::create_directory_symlink("usr/bin", root_ / "bin");  // as on Debian
  const fs::path config = root_ / "config" / "lumidot" / "signview.INI";

  for (const fs::path& dir : {exe, root_ / "bin"}) {
    SettingsFile settings = SettingsFile::ForProgram(dir, "signview.INI");
    EXPECT_EQ(settings.Path(), config.string()) << dir;
    EXPECT_EQ(settings.FirstUseNote(),
              "The settings are kept in " + config.string() + " (written when the program ends)")
        << dir;
  }

  SettingsFile first = SettingsFile::ForProgram(exe, "signview.INI");
  ASSERT_TRUE(first.Load());
  first.SetInteger("PC", "Remote", 10240);
  ASSERT_EQ(first.Save(), std::nullopt);
  EXPECT_EQ(first.FirstUseNote(), std::nullopt);
  EXPECT_FALSE(fs::exists(exe / "signview.INI"));

  SettingsFile again = SettingsFile::ForProgram(exe, "signview.INI");
  EXPECT_EQ(again.FirstUseNote(), std::nullopt);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetInteger("PC", "Remote", 0), 10240);
}

TEST_F(SettingsFileTest, WithoutAProgramFolderTheFileGoesToTheConfigurationFolder) {
  // A program folder that cannot be written: here one that does not exist.
  const fs::path config = root_ / "config" / "lumidot" / "signsend.INI";
  SettingsFile settings = SettingsFile::ForProgram(root_ / "gone", "signsend.INI");
  EXPECT_EQ(settings.Path(), config.string());
  EXPECT_EQ(settings.ReadPath(), config.string());
  ASSERT_TRUE(settings.Load());
  settings.SetString("PC", "Port", "2000");
  ASSERT_EQ(settings.Save(), std::nullopt);  // makes the configuration folder

  SettingsFile again = SettingsFile::ForProgram(root_ / "gone", "signsend.INI");
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetString("PC", "Port", ""), "2000");
}

// The folder of an installed program cannot be written by its user; the
// copy that came with it gives the values until the first save, which goes
// to the configuration folder. Writability is asked of the kernel with
// access(2), which lets root write anywhere, so the check runs in a child
// process that gives up root first.
TEST_F(SettingsFileTest, AReadOnlyProgramFolderIsReadUntilTheConfigurationCopyExists) {
  const fs::path exe = root_ / "exe";
  fs::create_directories(root_ / "config");
  fs::create_directory(exe);
  WriteText(exe / "signsend.INI", "[PC]\nPort=1234\n");
  fs::permissions(root_, fs::perms(0755));
  fs::permissions(root_ / "config", fs::perms(0777));
  fs::permissions(exe / "signsend.INI", fs::perms(0644));
  fs::permissions(exe, fs::perms(0555));
  const fs::path config = root_ / "config" / "lumidot" / "signsend.INI";

  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(10);
        SettingsFile first = SettingsFile::ForProgram(exe, "signsend.INI");
        if (first.Path() != config.string()) std::_Exit(11);
        if (first.ReadPath() != (exe / "signsend.INI").string()) std::_Exit(12);
        if (!first.FirstUseNote()) std::_Exit(17);
        if (!first.Load() || first.GetString("PC", "Port", "") != "1234") std::_Exit(13);
        first.SetString("PC", "Port", "4321");
        if (first.Save()) std::_Exit(14);
        SettingsFile second = SettingsFile::ForProgram(exe, "signsend.INI");
        if (second.ReadPath() != config.string()) std::_Exit(15);
        if (second.FirstUseNote()) std::_Exit(18);
        if (!second.Load() || second.GetString("PC", "Port", "") != "4321") std::_Exit(16);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadText(exe / "signsend.INI"), "[PC]\nPort=1234\n");  // the shipped copy is untouched
}

// One NUL byte (or other binary junk) must neither hide the keys after it
// nor let a save rewrite the file: its bytes are the user's, and sections of
// other programs may follow. The settings go beside it.
TEST_F(SettingsFileTest, AFileWithANulByteIsReadWholeAndNeverOverwritten) {
  const fs::path path = root_ / "signview.INI";
  const std::string original =
      "[PC]\r\nRemote=2000\r\n\0\0\0\r\nLine=2\r\n[Other program]\r\nkey=kept\r\n"s;
  WriteText(path, original);

  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(settings.GetInteger("PC", "Remote", 0), 2000);
  EXPECT_EQ(settings.GetInteger("PC", "Line", 0), 2);  // after the NUL bytes
  EXPECT_EQ(settings.GetString("Other program", "key", ""), "kept");
  EXPECT_EQ(settings.LoadNote(), "The settings file " + path.string() +
                                     " is not a text INI file (byte 0x00 at offset 19); its "
                                     "settings are read as far as they go, and it is never "
                                     "overwritten");

  settings.SetInteger("PC", "Remote", 3000);
  ASSERT_EQ(settings.Save(), std::nullopt);
  EXPECT_EQ(ReadText(path), original);
  EXPECT_EQ(settings.SaveNote(), "The settings were saved to " + path.string() + ".new, beside " +
                                     path.string() +
                                     ", which is not a text INI file (byte 0x00 at offset 19) "
                                     "and is left as it is");
  SettingsFile beside = SettingsFile::AtPath(path.string() + ".new");
  ASSERT_TRUE(beside.Load());
  EXPECT_EQ(beside.LoadNote(), std::nullopt);
  EXPECT_EQ(beside.GetInteger("PC", "Remote", 0), 3000);
  EXPECT_EQ(beside.GetInteger("PC", "Line", 0), 2);
  EXPECT_EQ(beside.GetString("Other program", "key", ""), "kept");
}

// Bytes above 0x7F are the programs' 8-bit texts (Windows-1250, which is no
// valid UTF-8): such a file is text and is saved in place, byte for byte;
// control bytes make it binary. A byte order mark survives a save.
TEST_F(SettingsFileTest, EightBitTextIsSavedInPlaceAndBinaryBytesSendTheSaveBeside) {
  const struct {
    const char* name;
    std::string bytes;
    bool text;
  } cases[] = {
      {"cp1250", "[TEXT]\n0=P\xF8\xEDli\xB9 \x9Elu\x9Dou\xE8k\xFD\n", true},
      {"bom", "\xEF\xBB\xBF[TEXT]\n0=\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\n", true},
      {"binary", "[TEXT]\n0=\xFF\xFE\x01\x02\x89PNG\x1A\n", false},
      {"prose", "Notes\n\nThis is no settings file.\n[TEXT]\n0=x\n", false},
  };
  for (const auto& c : cases) {
    const fs::path path = root_ / (std::string(c.name) + ".INI");
    WriteText(path, c.bytes);
    SettingsFile settings = SettingsFile::AtPath(path);
    ASSERT_TRUE(settings.Load()) << c.name;
    EXPECT_EQ(settings.LoadNote().has_value(), !c.text) << c.name;
    const std::string value = settings.GetString("TEXT", "0", "");
    settings.SetInteger("PC", "Remote", 7);
    ASSERT_EQ(settings.Save(), std::nullopt) << c.name;
    EXPECT_EQ(settings.SaveNote().has_value(), !c.text) << c.name;

    const fs::path written = c.text ? path : fs::path(path.string() + ".new");
    if (!c.text) {
      EXPECT_EQ(ReadText(path), c.bytes) << c.name;
    }
    SettingsFile again = SettingsFile::AtPath(written);
    ASSERT_TRUE(again.Load()) << c.name;
    EXPECT_EQ(again.GetString("TEXT", "0", ""), value) << c.name;
    EXPECT_EQ(again.GetInteger("PC", "Remote", 0), 7) << c.name;
    const bool bom = c.bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    EXPECT_EQ(ReadText(written).rfind("\xEF\xBB\xBF", 0) == 0, bom) << c.name;
  }
}

// A read-only settings file in a folder that may be written: the rename
// would replace it, so the save refuses with the usual error instead and
// the file keeps every byte. Root may write anything, but a file with no
// write bit at all is kept from root too; a user other than the owner is
// kept out by the kernel.
TEST_F(SettingsFileTest, AReadOnlySettingsFileIsNotReplaced) {
  const fs::path path = root_ / "signview.INI";
  const std::string old = "[PC]\nRemote=10001\n";
  WriteText(path, old);
  fs::permissions(path, fs::perms(0444));
  SettingsFile settings = SettingsFile::AtPath(path);
  ASSERT_TRUE(settings.Load());
  settings.SetInteger("PC", "Remote", 5);
  EXPECT_EQ(settings.Save(), "Unable to write to " + path.string());
  EXPECT_EQ(ReadText(path), old);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0444));
  EXPECT_EQ(Leftovers(root_, "signview.INI"), std::vector<std::string>{});

  // Writable by its owner only, saved by another user in a folder open to all.
  fs::permissions(path, fs::perms(0644));
  fs::permissions(root_, fs::perms(0777));
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(10);
        SettingsFile other = SettingsFile::AtPath(path);
        if (!other.Load()) std::_Exit(12);
        other.SetInteger("PC", "Remote", 6);
        std::_Exit(other.Save() == "Unable to write to " + path.string() ? 0 : 13);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadText(path), old);
}

// signview killed again and again while it saves: the file is always a
// whole one, and the next start leaves no temporary file of the killed
// saves behind. The saver is a program of its own, killed only once it has
// made its first whole save, at a random moment of the saves that follow.
TEST_F(SettingsFileTest, KillingAProgramWhileItSavesLeavesNoTemporaryFiles) {
  const fs::path path = root_ / "signview.INI";
  std::mt19937 random(2024);
  for (int kill = 0; kill < 150; ++kill) {
    const auto then = std::chrono::microseconds(random() % 3000);
    ASSERT_GT(RunSaverUntilKilled({"settings", path.string()}, then), 0) << "kill " << kill;
    SettingsFile between = SettingsFile::AtPath(path);
    ASSERT_TRUE(between.Load()) << "kill " << kill;
    ASSERT_EQ(between.LoadNote(), std::nullopt) << "kill " << kill;
    ASSERT_NE(between.GetInteger("PC", "Remote", -1), -1) << "kill " << kill;
  }
  SettingsFile next = SettingsFile::AtPath(path);  // the next start
  ASSERT_TRUE(next.Load());
  EXPECT_EQ(next.LoadNote(), std::nullopt);
  EXPECT_NE(next.GetInteger("PC", "Remote", -1), -1);
  EXPECT_EQ(Leftovers(root_, "signview.INI"), std::vector<std::string>{});
}

}  // namespace
