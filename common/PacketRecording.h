#pragma once
// Recordings of received packets: a text file with one JSON object per
// line and per packet, in the order of arrival:
//
//   {"ms":1234,"time":"2026-03-05T07:08:09.123","peer":"127.0.0.1:40000","hex":"02FF414203"}
//
// ms: milliseconds since the recording started; time: the local time of
// arrival (to the millisecond); peer: the sender's address and port; hex:
// the packet's bytes as received, two hexadecimal digits each. A recording
// of a wall of signs in one file adds "sign", the name of the sign that
// took the packet, after "peer". Readers need only "ms" and "hex" and
// ignore keys they do not know.
//
// The writer appends each line whole with a single write, so a recorder
// that crashes or is killed leaves every line written before it whole; at
// worst the line being written at that moment is cut short, and the reader
// reports that torn last line and skips it.
#include <cstdint>
#include <functional>

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "BoundedLine.h"

struct RecordedPacket {
  int64_t ms = 0;    // since the recording started; not negative
  std::string time;  // "YYYY-MM-DDTHH:MM:SS.mmm", local; may be empty
  std::string peer;  // "address:port"; may be empty
  std::vector<uint8_t> bytes;
  std::string sign = {};  // the sign's name in a wall's recording; empty: no "sign" key

  bool operator==(const RecordedPacket&) const = default;
};

// The line for a packet, without the line break.
std::string RecordingLine(const RecordedPacket& packet);

// Bounds of what a reader takes: a packet of at most the bytes the sign's
// intake takes in one receive, so a line of at most kMostRecordingLine
// characters; and a file that is no recording stops being read after
// kMostBadRecordingLines lines that are no packet.
inline constexpr std::size_t kMostRecordedBytes = 2048;
inline constexpr std::size_t kMostRecordingLine = 2 * kMostRecordedBytes + 4096;
inline constexpr std::size_t kMostBadRecordingLines = 100;

// The packet of one line, or nothing (with the reason in why) when the line
// is no JSON object with a whole number "ms" of at least 0 and a "hex" of
// pairs of hexadecimal digits, at most kMostRecordedBytes of them.
std::optional<RecordedPacket> ParseRecordingLine(std::string_view line, std::string* why);

// A line that was skipped: its number (from 1) and why. torn: it is the
// last line and has no line break, as a recorder that stopped while
// writing it leaves it.
struct RecordingProblem {
  std::size_t line = 0;
  std::string what;
  bool torn = false;
};

// Reads a recording line by line: what it holds at any time is one line of
// at most kMostRecordingLine characters, whatever the size of the file.
class RecordingReader {
public:
  using ProblemHandler = std::function<void(const RecordingProblem&)>;

  // Reads from in, which must outlive the reader.
  explicit RecordingReader(std::istream& in) : in_(in) {}

  // The packet of the next good line, handing every line skipped on the
  // way to onProblem (blank lines are skipped without one). Nothing at the
  // end of the input, or once kMostBadRecordingLines lines were no packet
  // (Stopped).
  std::optional<RecordedPacket> Next(const ProblemHandler& onProblem = {});

  bool Stopped() const { return badLines_ >= kMostBadRecordingLines; }
  std::size_t BadLines() const { return badLines_; }
  // The number of the last line read (from 1).
  std::size_t Line() const { return line_; }

private:
  std::istream& in_;
  BoundedLine read_;
  std::size_t line_ = 0;
  std::size_t badLines_ = 0;
  bool ended_ = false;
};

struct Recording {
  std::vector<RecordedPacket> packets;     // every good line, in file order
  std::vector<RecordingProblem> problems;  // every line skipped (blank lines are not)
  bool stopped = false;                    // reading stopped after kMostBadRecordingLines bad lines
};

// Reads a recording's text whole with a RecordingReader: every good line a
// packet, every other line a problem; never fails.
Recording ParseRecording(std::string_view text);

// Opens the recording file at path into in; false (with the reason in
// error) when it cannot be opened or is a folder.
bool OpenRecordingFile(const std::string& path, std::ifstream& in, std::string* error);

// Reads a recording file whole; nothing (with the reason in error) when it
// cannot be read. Programs that read files of any size use RecordingReader.
std::optional<Recording> ReadRecording(const std::string& path, std::string* error);

// "YYYY-MM-DDTHH:MM:SS.mmm" of the computer's local time now.
std::string RecordingTimeNow();

// Appends packets to a recording file as they arrive. Any thread; lines of
// packets appended at the same time never mix.
class RecordingWriter {
public:
  // What a line outlives once Append has returned: a crash or kill of the
  // program (the line is in the system's hands), or also a power loss
  // (the line is on the disk: slower, one disk flush per packet).
  enum class Durability { ProgramCrash, PowerLoss };

  // Creates the file, or replaces it by an empty one when it exists (a
  // symbolic link is written through); the folder must exist. The
  // recording's clock starts now. Nothing, with the reason in error, when it cannot.
  static std::unique_ptr<RecordingWriter> Create(const std::string& path, std::string* error,
                                                 Durability durability = Durability::ProgramCrash);
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Appends packet's line. Nothing on success, else why not; after a failed
  // append the next line starts on a line of its own.
  std::optional<std::string> Append(const RecordedPacket& packet);

  // Appends a packet that arrives now: ms from the recording's start, time
  // as given or, when empty, the computer's local time now; sign names the
  // sign that took it (empty: the line has no "sign").
  std::optional<std::string> Record(std::span<const uint8_t> bytes, const std::string& peer,
                                    const std::string& time = {}, const std::string& sign = {});

  // Milliseconds since the recording started.
  int64_t ElapsedMs() const;
  const std::string& Path() const { return path_; }

private:
  RecordingWriter(int fd, std::string path, Durability durability);

  int fd_;
  std::string path_;
  Durability durability_;
  int64_t startNs_;
  std::mutex mutex_;
  bool lineOpen_ = false;  // a failed write may have left part of a line
};
