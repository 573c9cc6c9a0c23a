// signview's command line seen from outside: refusals with exit code 2
// before anything starts, ports that cannot be had with exit code 1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include "HeadlessSign.h"
#include "LoopbackClient.h"

namespace {

struct Refusal {
  QStringList arguments;
  QByteArray mentions;  // the message names what is wrong
};

TEST(SignviewCommandLine, RefusesInvalidOptionsWithCode2AndAClearMessage) {
  const Refusal refusals[] = {
      {{"--headless", "--columns", "97"}, "--columns '97'"},
      {{"--headless", "--columns", "120x"}, "--columns '120x'"},
      {{"--headless", "--clock", QString(100000, 'x')},
       "--clock '" + QString(80, 'x').toUtf8() + "… (100000 bytes in all)' is not"},
      {{"--headless", "--lines", "12"}, "--lines '12'"},
      {{"--headless", "--rows", "5"}, "--rows '5'"},
      {{"--headless", "--rows", "0"}, "--rows '0'"},
      // Each size refusal names the sizes the sign comes in.
      {{"--headless", "--columns", "100"}, "--columns '100' is not 96, 120, 128, 144, 192 or 240"},
      {{"--headless", "--lines", "11"}, "--lines '11' is not 10, 16 or 20"},
      {{"--headless", "--rows", "9"}, "--rows '9' is not 1 to 4"},
      {{"--headless", "--color", "maybe"}, "--color 'maybe'"},
      {{"--headless", "--port", "70000"}, "--port '70000'"},
      {{"--headless", "--port", "0"}, "--port '0'"},
      {{"--headless", "--http", "65536"}, "--http '65536'"},
      {{"--headless", "--http-bind", "nowhere"}, "--http-bind 'nowhere'"},
      {{"--headless", "--clock", "junk"}, "--clock 'junk'"},
      {{"--headless", "--clock", "2031-02-30 12:00:00"}, "--clock '2031-02-30 12:00:00'"},
      {{"--headless", "stray"}, "unexpected argument 'stray'"},
      {{"--headless", "--columns"}, "--columns"},
      {{"--headless", "--bogus"}, "bogus"},
      {{"--terminal"}, "--headless"},
      {{"--snapshot", "sign.png"}, "--headless"},
      {{"--http", "8080"}, "--headless"},
      {{"--headless", "--http-bind", "0.0.0.0"}, "--http-bind needs --http"},
      {{"--http-bind", "::1"}, "--http-bind needs --http"},
  };
  for (const Refusal& r : refusals) {
    QTemporaryDir dir;
    const QString settings = dir.filePath("signview.INI");
    const ProgramRun run = RunSignview(QStringList{"--settings", settings} + r.arguments);
    const std::string arguments = r.arguments.join(' ').toStdString();
    EXPECT_EQ(run.code, 2) << arguments;
    EXPECT_TRUE(run.err.contains(r.mentions)) << arguments << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("signview --help")) << arguments;
    EXPECT_TRUE(run.out.isEmpty()) << arguments;
    EXPECT_FALSE(QFile::exists(settings)) << arguments << ": nothing ran, nothing is saved";
  }
}

// Every mode words the faults of its command line the same way each time:
// the whole first line of standard error is the refusal, the second where
// to read more. Nothing runs, nothing is written.
TEST(SignviewCommandLine, EachModeRefusesWhatItDoesNotTakeWithCode2) {
  struct Case {
    QStringList arguments;
    QByteArray refusal;  // standard error's first line, after "signview: "
  };
  QTemporaryDir dir;
  const QString out = dir.filePath("out.png");
  // clang-format off
  const Case cases[] = {
      // On/off: the forms outside on/off, yes/no, 1/0 in any case.
      {{"--headless", "--color", "true"}, "--color 'true' is not on or off"},
      {{"--headless", "--color="}, "--color '' is not on or off"},
      {{"--render", out, "--color", "2"}, "--color '2' is not on or off"},
      {{"--explain", "--color", "o"}, "--color 'o' is not on or off"},
      // Sizes the sign does not come in, and numbers written otherwise.
      {{"--headless", "--columns", "0x60"}, "--columns '0x60' is not 96, 120, 128, 144, 192 or 240"},
      {{"--headless", "--lines", "-10"}, "--lines '-10' is not 10, 16 or 20"},
      {{"--render", out, "--rows", "99999999999"}, "--rows '99999999999' is not 1 to 4"},
      {{"--explain", "--lines", "$10"}, "--lines '$10' is not 10, 16 or 20"},
      // Ports outside their range.
      {{"--headless", "--port", "65536"}, "--port '65536' is not a port number from 1 to 65535"},
      {{"--headless", "--port", "-1"}, "--port '-1' is not a port number from 1 to 65535"},
      {{"--headless", "--http", "-1"}, "--http '-1' is not 0 (any free port) or a port number from 1 to 65535"},
      {{"--wall-example", "2", "--port", "65535"}, "--wall-example '2' is not a number from 1 to 1 (ports 65535 to 65535)"},
      {{"--wall-example", "1", "--port", "0"}, "--port '0' is not a port number from 1 to 65535"},
      // Unknown options.
      {{"--headless", "--colour", "on"}, "Unknown option 'colour'."},
      {{"--headless", "--a", "--b=1"}, "Unknown options: a, b."},
      {{"--render", out, "--colour", "on"}, "unknown option '--colour'"},
      {{"--explain", "--colour", "on"}, "unknown option --colour"},
      // A missing value: the option is the last argument.
      {{"--headless", "--port"}, "Missing value after '--port'."},
      {{"--render", out, "--scale"}, "--scale needs a value"},
      {{"--explain", "--color"}, "missing value after --color"},
      // A flag given a value.
      {{"--headless=yes"}, "Unexpected value after '--headless'."},
      {{"--render", out, "--quiet=1"}, "--quiet takes no value"},
      {{"--explain", "--json=1"}, "--json takes no value"},
      // One mode's option given to another.
      {{"--headless", "--text", "hi"}, "Unknown option 'text'."},
      {{"--headless", "--json"}, "Unknown option 'json'."},
      {{"--render", out, "--port", "10001"}, "unknown option '--port'"},
      {{"--render", out, "--explain"}, "unknown option '--explain'"},
      {{"--explain", "--render", out}, "unknown option '--explain'"},
      {{"--explain", "--port", "10001"}, "unknown option --port"},
      {{"--explain", "--text", "hi"}, "unknown option --text"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string arguments = c.arguments.join(' ').toStdString();
    // --explain reads no settings file; the other modes are kept off the usual one.
    const QStringList settings = c.arguments.front() == "--explain"
                                     ? QStringList{}
                                     : QStringList{"--settings", dir.filePath("signview.INI")};
    const ProgramRun run = RunSignview(settings + c.arguments);
    EXPECT_EQ(run.code, 2) << arguments;
    const QList<QByteArray> lines = run.err.split('\n');
    ASSERT_GE(lines.size(), 2) << arguments << ": " << run.err.toStdString();
    EXPECT_EQ(lines[0], "signview: " + c.refusal) << arguments;
    EXPECT_TRUE(lines[1].startsWith("Try 'signview "))
        << arguments << ": " << lines[1].toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << arguments;
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{})
      << "nothing ran, nothing is written";
}

// The on/off forms and a size or port written as each mode takes them.
TEST(SignviewCommandLine, EveryOnOffFormAndSizeIsTaken) {
  struct Case {
    const char* color;
    bool on;
  };
  for (const Case& c :
       {Case{"on", true}, Case{"ON", true}, Case{"yes", true}, Case{"1", true}, Case{"off", false},
        Case{"Off", false}, Case{"NO", false}, Case{"0", false}}) {
    // "$C1" asks for red ink, which a sign without colour cannot show.
    const ProgramRun run = RunSignview({"--explain", "--color", c.color, "--columns", " 240 ",
                                        "--lines=20", "--rows", "4", "02FF2443314103"});
    EXPECT_EQ(run.code, 0) << c.color << ": " << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("\"$C1\": ink red")) << c.color << ": " << run.out.toStdString();
    EXPECT_EQ(run.out.contains("this sign has no colour"), !c.on) << c.color;
  }
  // The first port of a wall's example may be written in hex, as settings
  // files write ports.
  const ProgramRun example = RunSignview({"--wall-example", "2", "--port", "0xFFFE"});
  EXPECT_EQ(example.code, 0) << example.err.toStdString();
  EXPECT_TRUE(example.out.contains("65534")) << example.out.toStdString();
  EXPECT_TRUE(example.out.contains("65535")) << example.out.toStdString();
}

TEST(SignviewCommandLine, HelpAndVersionGoToStandardOutput) {
  const ProgramRun help = RunSignview({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--headless", "--terminal", "--snapshot", "--http", "--http-bind",
                             "--clock", "--columns", "--settings"})
    EXPECT_TRUE(help.out.contains(option)) << option;
  const ProgramRun version = RunSignview({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.startsWith("signview ")) << version.out.toStdString();
  EXPECT_TRUE(version.err.isEmpty());
}

// A port another program holds ends the run at once with code 1 and a
// message naming the port and why it cannot be had.
TEST(SignviewCommandLine, APortInUseEndsWithCode1) {
  const QString kInUse = "The bound address is already in use";
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  const QString held = QString::number(holder.serverPort());
  const QString free = QString::number(FreePort());
  struct Case {
    QStringList arguments;
    QString mentions;
  };
  const Case cases[] = {
      {{"--port", held}, "cannot listen for packets on port " + held + ": " + kInUse},
      {{"--port", free, "--http", held},
       "cannot serve HTTP on 127.0.0.1 port " + held + ": " + kInUse},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const ProgramRun run = RunSignview(
        QStringList{"--headless", "--settings", dir.filePath("signview.INI")} + c.arguments);
    EXPECT_EQ(run.code, 1) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.mentions.toUtf8())) << run.err.toStdString();
  }
}

}  // namespace
