// signview --headless --wall seen from outside: wall files and options
// refused at start with exit code 2 and a message naming the section and
// key, a taken port with 1, and --wall-example.
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include "FileText.h"
#include "HeadlessSign.h"

namespace {

// Each case is one wall file or option that signview must refuse before running: exit code 2, the
// expected text on standard error, nothing on standard output, and the wall file left byte for
// byte as written.
TEST(SignviewWall, RefusedWallFilesAndOptionsEndWithCode2NamingSectionAndKey) {
  using namespace std::string_literals;
  struct Case {
    QStringList options;  // after --headless --wall FILE
    std::string wall;     // the file's text ("-": no file)
    // Text that must appear in standard error; it also labels each failed expectation so the
    // failing case can be told apart.
    const char* mentions;
  };
  // clang-format off
  const Case cases[] = {
      {{}, "-", "does not exist"},
      {{}, "[PC]\nRemote=10001\n", "no section [sign NAME]"},
      {{}, "[sign a]\nPort=0\n[sign b/c]\nPort=0\n", "[sign b/c]: a sign's name"},
      {{}, "[sign a]\nPort=40001\n[sign b]\nPort=40001\n",
       "[sign b] Port: 40001 is the port of [sign a] too"},
      {{}, "[sign a]\nPort=0\nLine=3\n", "[sign a] Line: '3' is not"},
      {{}, "[sign a]\nPort=0\nColor=on\n", "[sign a] Color: 'on'"},
      {{}, "[sign a]\nPort=0\nJASCOUNT=lots\n", "[sign a] JASCOUNT: 'lots'"},
      {{}, "[sign a]\nPort=40001\n[sign A]\nPort=40002\n",
       "wall.INI: line 3 repeats the section [sign A]"},
      {{}, "[sign a]\nPort 23456\n", "wall.INI: line 2 is no section, key=value line or comment"},
      {{}, "[sign a]\nPort=0\n\0\0\n[sign b]\n"s, "wall.INI: line 3 holds byte 0x00"},
      {{}, "[sign a]\nPort=0\n;" + std::string(17u << 20, 'x') + "\n[sign b]\nPort=0\n",
       "wall.INI: line 3 reaches the limit of 16 MiB"},
      {{"--port", "10001"}, "[sign a]\nPort=0\n", "--port sets one sign"},
      {{"--columns", "96"}, "[sign a]\nPort=0\n", "--columns sets one sign"},
      {{"--terminal"}, "[sign a]\nPort=0\n", "--terminal sets one sign"},
      {{"--snapshot", "x.png"}, "[sign a]\nPort=0\n", "--snapshot sets one sign"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh directory per case keeps one case's wall.INI from reaching the next, and it is why
    // the "-" case finds no file at all.
    QTemporaryDir dir;
    const QString wall = dir.filePath("wall.INI");
    // The whole std::string is written, so the NUL bytes kept by the s suffix and the 17 MiB
    // comment line reach the file; without the suffix the text would stop at the first NUL.
    if (c.wall != "-") WriteFileText(wall.toStdString(), c.wall);
    const ProgramRun run = RunSignview(QStringList{"--headless", "--wall", wall} + c.options);
    EXPECT_EQ(run.code, 2) << c.mentions;
    EXPECT_TRUE(run.err.contains(c.mentions)) << c.mentions << ": " << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << c.mentions;
    if (c.wall != "-") {
      EXPECT_EQ(ReadFileText(wall.toStdString()), c.wall) << "a refused file stays as it was";
    }
  }
  // Without --headless the same option is refused with code 2; the file named is never written by
  // this test.
  const ProgramRun windows = RunSignview({"--wall", "wall.INI"});
  EXPECT_EQ(windows.code, 2);
  EXPECT_TRUE(windows.err.contains("--wall needs --headless")) << windows.err.toStdString();
}

// The wall file is valid here, so the refusal comes from listening, not from parsing: exit code 1
// rather than 2.
TEST(SignviewWall, APortInUseEndsTheWallWithCode1) {
  QTcpServer holder;
  // Port 0 lets the system pick a free port; serverPort() then gives the number that [sign held]
  // asks for, so that port is surely taken.
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  QTemporaryDir dir;
  const QString wall = dir.filePath("wall.INI");
  const std::string text =
      "[sign free]\nPort=0\n[sign held]\nPort=" + std::to_string(holder.serverPort()) + "\n";
  WriteFileText(wall.toStdString(), text);
  const ProgramRun run = RunSignview({"--headless", "--wall", wall});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.contains("[sign held]: cannot listen for packets on port " +
                               QByteArray::number(holder.serverPort())))
      << run.err.toStdString();
  EXPECT_EQ(ReadFileText(wall.toStdString()), text) << "a wall that never ran writes nothing";

  // The HTTP port is named with the reason too.
  WriteFileText(wall.toStdString(), "[sign free]\nPort=0\n");
  const QByteArray held = QByteArray::number(holder.serverPort());
  const ProgramRun http = RunSignview({"--headless", "--wall", wall, "--http", held});
  EXPECT_EQ(http.code, 1);
  EXPECT_TRUE(http.err.contains("cannot serve HTTP on 127.0.0.1 port " + held +
                                ": The bound address is already in use"))
      << http.err.toStdString();
}

// Without --port the example numbers its signs from 10001, so 12 signs take ports 10001 to 10012.
TEST(SignviewWall, TheExampleListsSignsOnConsecutivePorts) {
  const ProgramRun run = RunSignview({"--wall-example", "12"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  for (int i = 1; i <= 12; ++i) {
    EXPECT_TRUE(run.out.contains("[sign sign-" + QByteArray::number(i) +
                                 "]\nPort=" + QByteArray::number(10000 + i) + "\n"))
        << i;
  }
  EXPECT_FALSE(run.out.contains("[sign sign-13]"));
  // 55536 signs from 10001 would end at 65536, one past the highest port; 55535 would still fit.
  for (const char* bad : {"0", "-1", "55536", "x"}) {
    const ProgramRun refused = RunSignview({"--wall-example", bad});
    EXPECT_EQ(refused.code, 2) << bad;
    EXPECT_TRUE(refused.err.contains("--wall-example")) << bad;
  }
}

// --port sets the first sign's port: with 20000, three signs take 20000, 20001 and 20002.
TEST(SignviewWall, TheExampleStartsAtTheChosenPort) {
  const ProgramRun run = RunSignview({"--wall-example", "3", "--port", "20000"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(run.out.contains("[sign sign-" + QByteArray::number(i) +
                                 "]\nPort=" + QByteArray::number(19999 + i) + "\n"))
        << run.out.toStdString();
  }
  // The last port is the highest there is; one sign more does not fit.
  EXPECT_EQ(RunSignview({"--wall-example", "2", "--port", "65534"}).code, 0);
  // From 65534 only two signs fit (65534 and 65535), so the message names the range 1 to 2; port
  // 0, accepted as Port=0 in wall files, is refused as --port.
  const struct {
    QStringList arguments;
    const char* says;
  } refused[] = {
      {{"--wall-example", "3", "--port", "65534"},
       "--wall-example '3' is not a number from 1 to 2"},
      {{"--wall-example", "3", "--port", "0"}, "--port '0' is not a port number"},
  };
  for (const auto& r : refused) {
    const ProgramRun run = RunSignview(r.arguments);
    EXPECT_EQ(run.code, 2) << r.says;
    EXPECT_TRUE(run.err.contains(r.says)) << run.err.toStdString();
    // Refused runs print nothing on standard output, so no partial example is left behind.
    EXPECT_TRUE(run.out.isEmpty());
  }
}

}  // namespace
