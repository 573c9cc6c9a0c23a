// signsend's preview under the offscreen platform: for a table of texts and
// signs its picture at a frozen time is, pixel for pixel, what signview
// --render writes of the same text at the same time in both flash phases;
// its mistakes are --explain --json's; it follows the sender's text box;
// and its sign and place are kept in the settings file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>

#include "HeadlessSign.h"
#include "SettingsFile.h"
#include "SignPreview.h"
#include "TForm1.h"

namespace {

struct Case {
  const char* name;
  PreviewSettings sign;
  const char* text;  // UTF-8, no clock codes (the preview's clock is now)
  int atMs;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"flash_and_moving", {120, 16, 2, true, {}}, "$C2Hi $C3$F1LED$F0$CR$C1$MThe moving text", 2300},
    {"large", {240, 20, 4, true, {}}, "$MLeft$CRStill$CR$C2$U1Bold$CR$U3half $J020", 4000},
    {"one_colour", {96, 10, 1, false, {}}, "$F1Žluťoučký$F0 kůň", 1200},
};

// signview --render of the text at ms in one phase, at scale 1, with the
// default parameters.
QImage Render(const Case& c, bool phaseA, const QTemporaryDir& folder) {
  const QString out = folder.filePath(phaseA ? "a.png" : "b.png");
  const ProgramRun run = RunSignview({"--render",
                                      out,
                                      "--quiet",
                                      "--settings",
                                      folder.filePath("none.INI"),
                                      "--columns",
                                      QString::number(c.sign.columns),
                                      "--lines",
                                      QString::number(c.sign.lines),
                                      "--rows",
                                      QString::number(c.sign.rows),
                                      "--color",
                                      c.sign.color ? "on" : "off",
                                      "--seconds",
                                      QString::number(c.atMs / 1000.0),
                                      "--scale",
                                      "1",
                                      "--phase",
                                      phaseA ? "a" : "b",
                                      "--text",
                                      QString::fromUtf8(c.text)});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

QStringList ExplainCodes(const PreviewSettings& s, const QString& text) {
  QStringList hex;
  for (const char ch : text.toLatin1()) hex << QString::number(static_cast<uint8_t>(ch), 16);
  const ProgramRun run =
      RunSignview({"--explain", "--json", "--columns", QString::number(s.columns), "--lines",
                   QString::number(s.lines), "--rows", QString::number(s.rows), "--color",
                   s.color ? "on" : "off", "02 ff " + hex.join(' ') + " 03"});
  QStringList codes;
  const QJsonObject packet = QJsonDocument::fromJson(run.out.split('\n').value(0)).object();
  for (const auto& w : packet.value("warnings").toArray())
    codes << w.toObject().value("code").toString();
  return codes;
}

QStringList CodesOf(const QStringList& warnings) {
  QStringList codes;
  for (const QString& w : warnings) codes << w.section(':', 0, 0);
  return codes;
}

class PreviewTest : public testing::TestWithParam<Case> {};

TEST_P(PreviewTest, FrozenPictureEqualsRenderInBothPhases) {
  const Case& c = GetParam();
  QTemporaryDir folder;
  SignPreview preview(c.sign);
  preview.SetText(QString::fromUtf8(c.text));
  for (const bool phaseA : {true, false}) {
    SCOPED_TRACE(phaseA ? "phase a" : "phase b");
    preview.FreezeAt(c.atMs, phaseA);
    const QImage want = Render(c, phaseA, folder);
    ASSERT_FALSE(want.isNull());
    const QImage got = preview.Picture().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, PreviewTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Preview, WarningsAreExplainsAndFollowTheTextBox) {
  QTemporaryDir folder;
  TForm1 form(SettingsFile::AtPath(folder.filePath("signsend.INI").toStdString()));
  form.TxtBox->setEditText("$C2fine");
  form.OpenPreview();
  ASSERT_NE(form.Preview, nullptr);
  EXPECT_TRUE(form.Preview->Warnings().isEmpty())
      << form.Preview->Warnings().join('\n').toStdString();
  // A bar without its digits and a cut text: the preview names them as
  // --explain does, as soon as the box holds the text.
  const QString text = "$C1" + QString(40, 'W') + "$J";
  form.TxtBox->setEditText(text);
  const PreviewSettings s = form.Preview->Settings();
  const QStringList want = ExplainCodes(s, text);
  EXPECT_FALSE(want.isEmpty());
  EXPECT_EQ(CodesOf(form.Preview->Warnings()), want);
  EXPECT_FALSE(form.Preview->Picture().isNull());
  form.Button1Click();
}

TEST(Preview, AnUnencodableCharacterIsNamed) {
  SignPreview preview(PreviewSettings{});
  preview.SetText(QString::fromUtf8("snow ☃"));
  ASSERT_EQ(preview.Warnings().size(), 1);
  EXPECT_TRUE(preview.Warnings()[0].contains("U+2603")) << preview.Warnings()[0].toStdString();
}

TEST(PreviewSettings, KeptInTheSettingsFile) {
  QTemporaryDir folder;
  const std::string path = folder.filePath("signsend.INI").toStdString();
  PreviewSettings kept{240, 20, 4, false, QRect(30, 40, 900, 300)};
  {
    SettingsFile file = SettingsFile::AtPath(path);
    WritePreviewSettings(file, kept);
    ASSERT_FALSE(file.Save());
  }
  SettingsFile file = SettingsFile::AtPath(path);
  ASSERT_TRUE(file.Load());
  EXPECT_EQ(ReadPreviewSettings(file), kept);

  // Sizes the sign does not come in and a window of no sensible size read
  // as the defaults.
  file.SetInteger("Preview", "Columns", 100);
  file.SetInteger("Preview", "Rows", 9);
  file.SetInteger("Preview", "Width", 5);
  const PreviewSettings read = ReadPreviewSettings(file);
  EXPECT_EQ(read.columns, PreviewSettings{}.columns);
  EXPECT_EQ(read.rows, PreviewSettings{}.rows);
  EXPECT_EQ(read.lines, 20);
  EXPECT_FALSE(read.place);
}

}  // namespace
