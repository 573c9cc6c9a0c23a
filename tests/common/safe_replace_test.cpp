// Replacing a file safely: the new content whole or the old one, and no
// temporary file left beside it, not even when the writer is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SafeReplace.h"
#include "SaverChild.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SafeReplaceTest : public testing::TestWithParam<NewFileKind> {
protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "safe_replace_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_P(SafeReplaceTest, TheNewContentTakesTheOldOnesPlaceWithItsModeAndNothingBeside) {
  const fs::path path = root_ / "signview.INI";
  WriteText(path, "old");
  fs::permissions(path, fs::perms(0640));
  ASSERT_TRUE(ReplaceFileSafely(path, "[PC]\nRemote=2\n", GetParam()));
  EXPECT_EQ(ReadText(path), "[PC]\nRemote=2\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(Names(root_), std::vector<std::string>{"signview.INI"});

  // A new file gets 0666 less the umask.
  fs::create_directory(root_ / "sub");
  const mode_t oldMask = umask(027);
  const bool made = ReplaceFileSafely(root_ / "sub" / "new.INI", "x", GetParam());
  umask(oldMask);
  ASSERT_TRUE(made);
  EXPECT_EQ(fs::status(root_ / "sub" / "new.INI").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(Names(root_ / "sub"), std::vector<std::string>{"new.INI"});
}

// The writer makes no folder: a missing one is the caller's to make (or
// to report), and nothing is left behind.
TEST_P(SafeReplaceTest, AMissingFolderIsAnErrorAndNothingIsMade) {
  errno = 0;
  EXPECT_FALSE(ReplaceFileSafely(root_ / "no" / "such" / "x.png", "x", GetParam()));
  EXPECT_EQ(errno, ENOENT);
  WriteText(root_ / "file", "x");
  EXPECT_FALSE(ReplaceFileSafely(root_ / "file" / "below", "x", GetParam()));
  EXPECT_EQ(errno, ENOTDIR);
  fs::create_directory(root_ / "taken.png");
  EXPECT_FALSE(ReplaceFileSafely(root_ / "taken.png", "x", GetParam()));
  EXPECT_EQ(WriteFileWhole(root_ / "no" / "x.png", "x"), "No such file or directory");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"file", "taken.png"}));
  EXPECT_TRUE(fs::is_empty(root_ / "taken.png"));
}

// Through a symbolic link (relative or absolute, a chain of them, or one
// that leads to no file yet) the file it leads to gets the new contents
// and every link stays a link.
TEST_P(SafeReplaceTest, ALinkIsWrittenThroughAndStaysALink) {
  fs::create_directory(root_ / "real");
  fs::create_directory(root_ / "links");
  WriteText(root_ / "real" / "wall.INI", "old");
  fs::permissions(root_ / "real" / "wall.INI", fs::perms(0600));
  fs::create_symlink("../real/wall.INI", root_ / "links" / "relative.INI");
  fs::create_symlink(root_ / "links" / "relative.INI", root_ / "chain.INI");
  fs::create_symlink("real/later.INI", root_ / "dangling.INI");
  struct Case {
    const char* link;
    fs::path target;
  };
  const Case cases[] = {{"links/relative.INI", root_ / "real" / "wall.INI"},
                        {"chain.INI", root_ / "real" / "wall.INI"},
                        {"dangling.INI", root_ / "real" / "later.INI"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string text = std::string("new through ") + c.link;
    ASSERT_TRUE(ReplaceFileSafely(root_ / c.link, text, GetParam()));
    EXPECT_TRUE(fs::is_symlink(root_ / c.link));
    EXPECT_EQ(ReadText(c.target), text);
    EXPECT_FALSE(fs::is_symlink(c.target));
  }
  EXPECT_TRUE(fs::is_symlink(root_ / "links" / "relative.INI"));
  EXPECT_EQ(fs::status(root_ / "real" / "wall.INI").permissions() & fs::perms::all,
            fs::perms(0600));
  EXPECT_EQ(Names(root_ / "real"), (std::vector<std::string>{"later.INI", "wall.INI"}));
  EXPECT_EQ(Names(root_ / "links"), std::vector<std::string>{"relative.INI"});
  // A loop of links is no file to write into.
  fs::create_symlink("loop-b", root_ / "loop-a");
  fs::create_symlink("loop-a", root_ / "loop-b");
  EXPECT_FALSE(ReplaceFileSafely(root_ / "loop-a", "x", GetParam()));
  EXPECT_TRUE(fs::is_symlink(root_ / "loop-a"));
}

// Temporary files of writers that are gone go; a temporary file that its
// writer still holds, and files of other names, stay.
TEST_P(SafeReplaceTest, OnlyTemporaryFilesWithoutAWriterAreRemoved) {
  const fs::path path = root_ / "signview.INI";
  WriteText(path, "[PC]\n");
  for (const char* name : {".signview.INI.a1B2c3", ".signview.INI.ZZZZZZ", ".signview.INI.held00",
                           ".signview.INI.toolong1", ".signview.INI.ab-cd_", ".other.INI.a1B2c3",
                           "signview.INI.new", "notes.txt"})
    WriteText(root_ / name, "x");
  // A writer at work holds its lock (flock locks of two descriptions
  // conflict even within one process).
  const int held = open((root_ / ".signview.INI.held00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ASSERT_TRUE(ReplaceFileSafely(path, "[PC]\nRemote=1\n", GetParam()));
  close(held);
  EXPECT_EQ(Names(root_),
            (std::vector<std::string>{".other.INI.a1B2c3", ".signview.INI.ab-cd_",
                                      ".signview.INI.held00", ".signview.INI.toolong1", "notes.txt",
                                      "signview.INI", "signview.INI.new"}));
}

// A writer replaces the file again and again and is killed at a random
// moment of that, many times. Whatever the moment, the file is one whole
// version, and once the next writer (or reader) has cleaned up, nothing
// else is left.
TEST_P(SafeReplaceTest, AWriterKilledAtAnyMomentLeavesAWholeFileAndNoTemporaryFile) {
  const fs::path path = root_ / "signview.INI";
  const auto all = SaverReplaceVersions();
  const std::set<std::string> versions(all.begin(), all.end());
  const std::string kind = GetParam() == NewFileKind::Named ? "named" : "unnamed";

  std::mt19937 random(12345);
  int leftAfterKills = 0;
  for (int kill = 0; kill < 150; ++kill) {
    const auto then = std::chrono::microseconds(random() % 3000);
    ASSERT_GT(RunSaverUntilKilled({"replace", path.string(), kind}, then), 0) << "kill " << kill;
    ASSERT_TRUE(versions.count(ReadText(path))) << "after kill " << kill;
    leftAfterKills = static_cast<int>(Names(root_).size()) - 1;
  }
  RecordProperty("temporary_files_before_cleanup", leftAfterKills);
  RemoveStaleTemporaryFiles(root_, "signview.INI");
  EXPECT_EQ(Names(root_), std::vector<std::string>{"signview.INI"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, SafeReplaceTest,
                         testing::Values(NewFileKind::Unnamed, NewFileKind::Named),
                         [](const auto& info) {
                           return info.param == NewFileKind::Unnamed ? "Unnamed" : "Named";
                         });

TEST(MayReplaceFileTest, AFileMayBeReplacedWhenItIsAWritablePlainFileOrMissing) {
  std::string name = (fs::temp_directory_path() / "may_replace_test.XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path root = name;
  WriteText(root / "plain", "x");
  WriteText(root / "readonly", "x");
  fs::permissions(root / "readonly", fs::perms(0444));
  fs::create_directory(root / "folder");

  EXPECT_TRUE(MayReplaceFile(root / "plain"));
  EXPECT_TRUE(MayReplaceFile(root / "missing"));
  EXPECT_FALSE(MayReplaceFile(root / "readonly"));  // even for root
  EXPECT_FALSE(MayReplaceFile(root / "folder"));
  EXPECT_FALSE(MayReplaceFile("/dev/null"));
  EXPECT_FALSE(MayReplaceFile(root / "plain" / "below"));  // below a file: cannot be made
  fs::remove_all(root);
}

}  // namespace
