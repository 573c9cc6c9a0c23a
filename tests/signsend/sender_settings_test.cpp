/*
 * Checks how sender settings are read from an INI file: each test writes the file's text through
 * the fixture, loads it as a settings file and reads the sender settings from it, and the last
 * test also writes them back and reads the stored text again.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "QtPrinting.h"
#include "SenderSettings.h"

namespace {

class SenderSettingsTest : public testing::Test {
protected:
  // Overwrites the file with fileText as raw bytes, so a test can store bytes that are not UTF-8;
  // a failed load is reported, but the settings are still read from the file object.
  SenderSettings Read(const std::string& fileText) {
    std::ofstream(path_, std::ios::binary) << fileText;
    SettingsFile file = SettingsFile::AtPath(path_);
    EXPECT_TRUE(file.Load());
    return ReadSenderSettings(file);
  }

  QTemporaryDir folder_;
  // Declared after folder_, so the temporary folder already exists when this path inside it is
  // built.
  std::string path_ = folder_.filePath(QStringLiteral("signsend.INI")).toStdString();
};

TEST_F(SenderSettingsTest, ACountAboveTheStoredTextsGivesEmptyEntries) {
  const SenderSettings settings = Read("[PC]\nNo.1=4\n[TEXT]\n0=a\n2=c\n");
  EXPECT_EQ(settings.texts, QStringList({"a", "", "c", ""}));
  EXPECT_EQ(settings.ipAddress, "192.168.0.1");
  EXPECT_EQ(settings.port, "10001");
}

TEST_F(SenderSettingsTest, ADamagedCountCannotMakeTheListEndless) {
  // The stored count is clamped to kMaxStoredTexts, while a negative or non-numeric count gives no
  // texts at all.
  EXPECT_EQ(Read("[PC]\nNo.1=2147483647\n").texts.size(), kMaxStoredTexts);
  EXPECT_TRUE(Read("[PC]\nNo.1=-3\n").texts.isEmpty());
  EXPECT_TRUE(Read("[PC]\nNo.1=many\n").texts.isEmpty());
}

TEST_F(SenderSettingsTest, TextsAreUtf8OrTheWindowsCodePageOfAnOlderFile) {
  // "Čau" written by a Windows sender is the bytes C8 61 75.
  const SenderSettings settings = Read(
      "[PC]\nNo.1=2\n[TEXT]\n0=\xC8"
      "au\n1=Čau\n");
  EXPECT_EQ(settings.texts, QStringList({"Čau", "Čau"}));

  SettingsFile file = SettingsFile::AtPath(path_);
  WriteSenderSettings(file, settings);
  ASSERT_EQ(file.Save(), std::nullopt);
  SettingsFile again = SettingsFile::AtPath(path_);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetString("TEXT", "0", ""), "Čau");
}

}  // namespace
