/*
 * Tests signsend's command-line mode by running the built program as a child process with
 * arguments and standard input, against a LoopbackListener peer in this process. Each test checks
 * the exit code, the text on standard output and error, and the bytes each connection to the peer
 * carried before it closed. Failing runs must leave the peer untouched, which the tests check
 * through its count of opened connections.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "LoopbackClient.h"
#include "LoopbackListener.h"
#include "LumidotVersion.h"
#include "QtPrinting.h"
#include "SendCommandLine.h"

namespace {

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the built signsend with arguments, feeding input to it, while this
// thread's event loop keeps serving the peers.
Outcome RunSignsend(const QStringList& arguments, const QByteArray& input = {}) {
  QProcess process;
  process.start(QStringLiteral(SIGNSEND_EXE), arguments);
  EXPECT_TRUE(process.waitForStarted(10000));
  process.write(input);
  // Closing standard input ends the input, so a run given no texts reads its lines and then
  // finishes instead of waiting out the 30 s bound.
  process.closeWriteChannel();
  EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
  Outcome run;
  // A crash or kill counts as -1 rather than whatever exitCode() holds, so it is told apart from a
  // normal exit.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// Callers append options and texts to this list with <<.
QStringList HostAndPort(quint16 port) {
  return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
          QString::number(port)};
}

// Each text gets its own connect, send and disconnect; with no --address the second byte is FF,
// and "č" goes out as the one byte E8, as in Windows-1250, not as its two UTF-8 bytes.
TEST(CommandLine, SendsEachTextOnAConnectionOfItsOwn) {
  LoopbackListener peer;
  const Outcome run =
      RunSignsend(HostAndPort(peer.Port()) << QStringLiteral("ABC") << QStringLiteral("čau"));
  EXPECT_EQ(run.exitCode, kExitSent) << run.err.toStdString();
  EXPECT_EQ(run.out,
            "Connect OK\nSend : ABC\nDisconnect OK\nConnect OK\nSend : čau\nDisconnect OK\n");
  // The two payloads are read only after both connections have been seen to close.
  ASSERT_TRUE(peer.WaitForClosed(2));
  EXPECT_EQ(peer.Closed()[0], QByteArray("\x02\xFF"
                                         "ABC\x03"));
  EXPECT_EQ(peer.Closed()[1], QByteArray("\x02\xFF\xE8"
                                         "au\x03"));
}

// The "\r\n" ending is dropped like "\n", the second byte follows --address 0x10, and the empty
// line is still sent as a packet with no text.
TEST(CommandLine, WithoutTextsEachLineOfInputIsSent) {
  LoopbackListener peer;
  const Outcome run =
      RunSignsend(HostAndPort(peer.Port()) << QStringLiteral("--address") << QStringLiteral("0x10"),
                  "first\r\n\nthird\n");
  EXPECT_EQ(run.exitCode, kExitSent) << run.err.toStdString();
  ASSERT_TRUE(peer.WaitForClosed(3));
  EXPECT_EQ(peer.Closed()[0], QByteArray("\x02\x10"
                                         "first\x03"));
  EXPECT_EQ(peer.Closed()[1], QByteArray("\x02\x10\x03"));
  EXPECT_EQ(peer.Closed()[2], QByteArray("\x02\x10"
                                         "third\x03"));
}

TEST(CommandLine, FailuresEndWithTheirExitCodeAndAMessage) {
  LoopbackListener peer;
  const QString port = QString::number(peer.Port());
  // A port with no listener, for the case that cannot connect.
  const QString nobody = QString::number(FreePort());
  const struct {
    QStringList arguments;
    int exitCode;
    QString message;
  } cases[] = {
      {{"--host", "127.0.0.1", "--port", nobody, "x"},
       kExitNoConnection,
       "Error connection to 127.0.0.1 port " + nobody},
      {{"--host", "127.0.0.1", "--port", "10x01", "x"},
       kExitUsage,
       "'10x01' is not a valid integer value"},
      {{"--host", "127.0.0.1", "--port", "70000", "x"},
       kExitUsage,
       "port 70000 is outside 1 to 65535"},
      {{"--host", "127.0.0.1", "--port", "99999999999", "x"},
       kExitUsage,
       "port '99999999999' is outside 1 to 65535"},
      {{"--host", "127.0.0.1", "--port", QString(100000, '9'), "x"},
       kExitUsage,
       "port '" + QString(80, '9') + "… (100000 bytes in all)' is outside 1 to 65535\n"},
      {{"--host", "127.0.0.1", "--port", port, "--address", "256", "x"},
       kExitUsage,
       "address 256 is outside 0 to 255"},
      {{"--port", port, "x"}, kExitUsage, "--host is required"},
      {{"--host", "127.0.0.1", "--colour", "x"}, kExitUsage, "Unknown option 'colour'"},
      // A bad text among good ones sends none of them.
      {{"--host", "127.0.0.1", "--port", port, "fine", QString(253, 'x')},
       kExitTextRefused,
       "Not sent: the text is 253 bytes long, a packet holds at most 252"},
      {{"--host", "127.0.0.1", "--port", port, "fine", "Ωmega"},
       kExitTextRefused,
       "Not sent: the character 'Ω' (U+03A9) is not in the code page Windows-1250"},
  };
  // The trace is cut to 60 characters so the 100000-character case does not flood the failure
  // output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').left(60).toStdString());
    const Outcome run = RunSignsend(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.startsWith("signsend: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
  // No case opened a connection, not even those with a good port: a refused text stops every text
  // before any is sent.
  EXPECT_EQ(peer.Opened(), 0);
}

// One line of input that cannot be sent must not hold back the others:
// each bad line is named with its number, every good one is sent.
TEST(CommandLine, EveryGoodLineOfInputIsSentAndEachBadOneNamed) {
  // Bad lines are 2 (253 bytes), 4 (Ω), 6 (byte FF) and 8 (20 MB); the last line, "eight", has no
  // newline and is still sent.
  LoopbackListener peer;
  // Line 8 is 20 MB long: read up to its bound, named and skipped.
  const Outcome run =
      RunSignsend(HostAndPort(peer.Port()), "one\n" + QByteArray(253, 'x') +
                                                "\nthree\n\xCE\xA9mega\nfive\n"
                                                "bad \xFF byte\nseven\n" +
                                                QByteArray(20 * 1024 * 1024, 'y') + "\neight");
  // One refused line is enough for this exit code, even though the good lines were sent.
  EXPECT_EQ(run.exitCode, kExitTextRefused);
  ASSERT_TRUE(peer.WaitForClosed(5));
  // Five opened connections for five good lines: a bad line never opens one.
  EXPECT_EQ(peer.Opened(), 5);
  EXPECT_EQ(peer.Closed(), (std::vector<QByteArray>{"\x02\xFFone\x03", "\x02\xFFthree\x03",
                                                    "\x02\xFF"
                                                    "five\x03",
                                                    "\x02\xFFseven\x03",
                                                    "\x02\xFF"
                                                    "eight\x03"}));
  // Lines are counted from 1 over every line of input, the skipped ones included.
  EXPECT_EQ(run.err,
            "signsend: line 2: Not sent: the text is 253 bytes long, a packet holds at most 252\n"
            "signsend: line 4: Not sent: the character 'Ω' (U+03A9) is not in the code page "
            "Windows-1250\n"
            "signsend: line 6: Not sent: the line is no UTF-8 text\n"
            "signsend: line 8: Not sent: the line is longer than 4096 bytes, a packet holds at "
            "most 252 bytes of text\n");
}

TEST(CommandLine, TellsItsVersionAndUsage) {
  const Outcome version = RunSignsend({QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0);
  // The version text comes from kLumidotVersion.
  EXPECT_EQ(version.out, QString("signsend %1\n").arg(kLumidotVersion));
  const Outcome help = RunSignsend({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  // Every help option it lists shows the same help.
  EXPECT_TRUE(help.out.contains("--help-all"));
  // -h and --help-all must print exactly what --help printed.
  for (const char* other : {"-h", "--help-all"}) {
    const Outcome same = RunSignsend({QString::fromLatin1(other)});
    EXPECT_EQ(same.exitCode, 0) << other << ": " << same.err.toStdString();
    EXPECT_EQ(same.out, help.out) << other;
  }
  EXPECT_TRUE(help.out.contains("--host <HOST>")) << help.out.toStdString();
  // However it was started (here by its whole path), it is named signsend.
  EXPECT_TRUE(help.out.startsWith("Usage: signsend [options] [TEXT …]\n"))
      << help.out.toStdString();
}

}  // namespace
