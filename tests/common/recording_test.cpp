// Recordings of packets: lines written and read back, a reader that skips
// what is not a packet line and names a torn last line, and a writer whose
// lines survive a recorder killed while it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PacketRecording.h"
#include "SaverChild.h"

namespace {

// The process id in the name keeps concurrent runs of this test binary from sharing one file.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          (name + "-" + std::to_string(::getpid()) + ".jsonl"))
      .string();
}

// Reads in binary mode; a missing file reads as an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The `RecordedPacket` fields are ms, time, peer, bytes and sign. The line is one JSON object with
// its keys in that order and each byte as two uppercase hex digits. An empty sign leaves out the
// "sign" key.
TEST(Recording, ALineHasTheDocumentedForm) {
  const RecordedPacket p{
      1234, "2026-03-05T07:08:09.123", "127.0.0.1:40000", {2, 0xFF, 'A', 'B', 3}, ""};
  EXPECT_EQ(
      RecordingLine(p),
      R"({"ms":1234,"time":"2026-03-05T07:08:09.123","peer":"127.0.0.1:40000","hex":"02FF414203"})");
}

TEST(Recording, AWallsLineNamesItsSignAfterThePeer) {
  const RecordedPacket p{5, "2026-03-05T07:08:09.123", "127.0.0.1:40000", {0x41}, "gate-3"};
  EXPECT_EQ(
      RecordingLine(p),
      R"({"ms":5,"time":"2026-03-05T07:08:09.123","peer":"127.0.0.1:40000","sign":"gate-3","hex":"41"})");
}

// The round trip covers every byte value, an empty packet, an ms beyond 32 bits, quotes, a
// backslash, a tab, byte 0x01, a line break inside a string, and non-ASCII text. `ParseRecording`
// must return them equal field by field, with no problems.
TEST(Recording, LinesReadBackAsWritten) {
  // Every byte value, an empty packet, and texts that JSON must escape.
  std::vector<uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  const std::vector<RecordedPacket> packets = {
      {0, "2026-03-05T07:08:09.123", "[::1]:40000", all, ""},
      {7, "", "", {}, ""},
      {99999999999, "a \"quoted\" \\ time\t\x01", "peer\nwith a break", {3}, ""},
      {5, "Žluťoučký kůň", "127.0.0.1:1", {0x02, 0xFF, 0x8A, 0x03}, ""},
      {6, "", "127.0.0.1:2", {0x41}, "hall-2_b"},
  };
  std::string text;
  for (const auto& p : packets) text += RecordingLine(p) + "\n";
  const Recording r = ParseRecording(text);
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.packets, packets);
}

// Keys may come in any order, with blanks around tokens and lowercase hex. Unknown keys holding a
// string, number, boolean or null are skipped, but an array value refuses the whole line. A
// missing "time" reads as empty.
TEST(Recording, TheReaderTakesKeysInAnyOrderAndIgnoresOthers) {
  std::string why;
  const auto p = ParseRecordingLine(R"( { "hex" : "02ff4103", "extra": [1], "ms": 12 } )", &why);
  EXPECT_FALSE(p) << "an array is no value of a packet line";
  const auto q = ParseRecordingLine(
      R"( { "hex" : "02ff4103", "note": "x", "n": -1.5e3, "ok": true, "none": null, "ms": 12 } )",
      &why);
  ASSERT_TRUE(q) << why;
  EXPECT_EQ(q->ms, 12);
  EXPECT_EQ(q->bytes, (std::vector<uint8_t>{2, 0xFF, 0x41, 3}));
  EXPECT_TRUE(q->time.empty());
}

TEST(Recording, LinesThatAreNoPacketAreSkippedAndNamed) {
  // clang-format off
  const std::string text =
      "{\"ms\":0,\"hex\":\"0241\"}\n"
      "\n"                                  // blank: not a problem
      "not json\n"                          // line 3
      "{\"ms\":-5,\"hex\":\"02\"}\n"        // 4: negative
      "{\"ms\":1.5,\"hex\":\"02\"}\n"       // 5: not whole
      "{\"ms\":\"7\",\"hex\":\"02\"}\n"     // 6: a text
      "{\"ms\":8,\"hex\":\"0\"}\n"          // 7: odd digits
      "{\"ms\":9,\"hex\":\"0G\"}\n"         // 8: no hex digit
      "{\"hex\":\"02\"}\n"                  // 9: no ms
      "{\"ms\":10}\n"                       // 10: no hex
      "{\"ms\":11,\"hex\":\"03\"} tail\n"   // 11: more after the object
      "{\"ms\":12,\"hex\":\"0203\"}\n";
  // clang-format on
  const Recording r = ParseRecording(text);
  ASSERT_EQ(r.packets.size(), 2u);
  EXPECT_EQ(r.packets[1].ms, 12);
  std::vector<std::size_t> lines;
  for (const auto& p : r.problems) {
    lines.push_back(p.line);
    EXPECT_FALSE(p.torn);
    EXPECT_FALSE(p.what.empty());
  }
  EXPECT_EQ(lines, (std::vector<std::size_t>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(Recording, ATornLastLineIsReportedAsSuchAndSkipped) {
  const std::string whole = RecordingLine({1, "t", "p", {2, 0x41, 3}, ""}) + "\n";
  const std::string next = RecordingLine({2, "t", "p", {2, 0x42, 3}, ""});
  for (std::size_t cut = 1; cut < next.size(); ++cut) {
    const Recording r = ParseRecording(whole + next.substr(0, cut));
    ASSERT_EQ(r.packets.size(), 1u) << cut;
    ASSERT_EQ(r.problems.size(), 1u) << cut;
    EXPECT_TRUE(r.problems[0].torn);
    EXPECT_EQ(r.problems[0].line, 2u);
  }
  // A whole last line without its line break is still a packet.
  EXPECT_EQ(ParseRecording(whole + next).packets.size(), 2u);
}

// A packet of 2048 bytes needs 4096 hex digits, which is within the 8192-character line limit. The
// 50 MiB line is refused by its length alone. Neither refusal counts toward stopping the reader,
// and the good line after them is still read.
TEST(Recording, APacketIsAtMostWhatTheIntakeTakesAndALineAtMostItsLength) {
  const std::string largest = RecordingLine({1, "", "", std::vector<uint8_t>(2048, 0x41), ""});
  const std::string over = RecordingLine({2, "", "", std::vector<uint8_t>(2049, 0x42), ""});
  const std::string good = RecordingLine({3, "", "", {0x43}, ""});
  const std::string hugeLine(50 * 1024 * 1024, ' ');
  const Recording r =
      ParseRecording(largest + "\n" + over + "\n" + "{" + hugeLine + "\n" + good + "\n");
  ASSERT_EQ(r.packets.size(), 2u);
  EXPECT_EQ(r.packets[0].bytes.size(), 2048u);
  EXPECT_EQ(r.packets[1].ms, 3);
  ASSERT_EQ(r.problems.size(), 2u);
  EXPECT_EQ(r.problems[0].line, 2u);
  EXPECT_EQ(r.problems[0].what,
            "\"hex\" holds more than the 2048 bytes the sign takes in one packet");
  EXPECT_EQ(r.problems[1].line, 3u);
  EXPECT_EQ(r.problems[1].what,
            "the line is longer than 8192 characters, more than a packet of 2048 bytes needs");
  EXPECT_FALSE(r.stopped);
}

TEST(Recording, TheReaderStopsAfterAHundredBadLinesAndHoldsOneLineAtATime) {
  std::string text = RecordingLine({0, "", "", {0x41}, ""}) + "\n";
  for (int i = 0; i < 150; ++i) text += "not a packet\n";
  text += RecordingLine({5, "", "", {0x42}, ""}) + "\n";
  std::istringstream in(text);
  RecordingReader reader(in);
  std::vector<std::size_t> problems;
  const auto onProblem = [&](const RecordingProblem& p) { problems.push_back(p.line); };
  ASSERT_TRUE(reader.Next(onProblem));
  EXPECT_FALSE(reader.Next(onProblem)) << "the packet after the bad lines is not read";
  EXPECT_TRUE(reader.Stopped());
  EXPECT_EQ(reader.BadLines(), 100u);
  EXPECT_EQ(reader.Line(), 101u);
  ASSERT_EQ(problems.size(), 100u);
  EXPECT_EQ(problems.front(), 2u);
  EXPECT_EQ(problems.back(), 101u);
  EXPECT_TRUE(ParseRecording(text).stopped);
}

// Four threads each record 200 packets of 50 to 249 bytes, all filled with the thread's number.
// The peer's port carries the same number, so a packet whose first byte disagrees with its peer
// would show lines mixed between threads. `Record` gives a false value when it succeeds.
TEST(Recording, TheWriterAppendsLinesFromManyThreadsWhole) {
  const std::string path = TempPath("recording-threads");
  std::string error;
  auto writer = RecordingWriter::Create(path, &error);
  ASSERT_TRUE(writer) << error;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> bytes(static_cast<std::size_t>(50 + i), static_cast<uint8_t>(t));
        EXPECT_FALSE(writer->Record(bytes, "127.0.0.1:" + std::to_string(40000 + t)));
      }
    });
  for (auto& t : threads) t.join();
  // The writer is ended before the file is read back.
  writer.reset();
  std::string readError;
  const auto r = ReadRecording(path, &readError);
  ASSERT_TRUE(r) << readError;
  EXPECT_TRUE(r->problems.empty());
  ASSERT_EQ(r->packets.size(), 800u);
  for (const auto& p : r->packets) {
    ASSERT_FALSE(p.bytes.empty());
    EXPECT_EQ(p.peer, "127.0.0.1:" + std::to_string(40000 + p.bytes[0]));
    EXPECT_EQ(p.time.size(), 23u) << p.time;  // YYYY-MM-DDTHH:MM:SS.mmm
  }
  // A new recording starts empty.
  ASSERT_TRUE(RecordingWriter::Create(path, &error));
  EXPECT_EQ(FileText(path), "");
  std::filesystem::remove(path);
}

// `RunSaverUntilKilled` returns how many lines the child reported. The child may have finished one
// more line before the kill without reporting it, hence up to appended + 1 packets. Each packet is
// the child's 300 bytes of 0x41.
TEST(Recording, ARecorderKilledWhileWritingLosesNoLineItHadWritten) {
  const std::string path = TempPath("recording-kill");
  // The recorder (a program of its own) records as fast as it can and says
  // each line it has appended; it is killed once it has said 2000.
  const int appended = RunSaverUntilKilled({"record", path}, std::chrono::microseconds(0), 2000);
  ASSERT_GE(appended, 2000);

  std::string error;
  const auto r = ReadRecording(path, &error);
  ASSERT_TRUE(r) << error;
  // Every line the child had finished is there, whole; at most the line it
  // was writing is cut short, and only that one is a problem.
  const auto lines = static_cast<std::size_t>(appended);
  EXPECT_GE(r->packets.size(), lines);
  EXPECT_LE(r->packets.size(), lines + 1);
  EXPECT_LE(r->problems.size(), 1u);
  for (const auto& p : r->problems) EXPECT_TRUE(p.torn);
  for (const auto& p : r->packets) ASSERT_EQ(p.bytes, std::vector<uint8_t>(300, 0x41));
  std::filesystem::remove(path);
}

// Both failures give a text: the writer's names the path, and the reader's carries the system's
// error text.
TEST(Recording, FilesThatCannotBeOpenedSayWhy) {
  std::string error;
  EXPECT_FALSE(RecordingWriter::Create("/nonexistent-folder/r.jsonl", &error));
  EXPECT_NE(error.find("/nonexistent-folder/r.jsonl"), std::string::npos);
  EXPECT_FALSE(ReadRecording("/nonexistent-folder/r.jsonl", &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
