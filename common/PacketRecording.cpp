/*
 * Stores received packets as a recording, one flat JSON object per line with elapsed milliseconds,
 * local time, peer, optional sign and the bytes in hexadecimal, and reads such recordings back.
 * RecordingLine writes a line and ParseRecordingLine reads one with its own small JSON reader;
 * RecordingReader pulls lines through ReadBoundedLine, skips blank ones and reports each bad line
 * to a handler. ReadRecording and ParseRecording gather a whole recording, its packets and its
 * problems. RecordingWriter::Create makes the file before any Record or Append, which measure time
 * from the writer's start and write whole lines under a mutex.
 */
#include "PacketRecording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "BoundedLine.h"
#include "SafeReplace.h"
#include "Utf8.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// The value of one hex digit in either case, or -1, which every caller tests before using the
// value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A reader of one flat JSON object: string, number, true, false and null
// values; anything else is refused.
class LineReader {
public:
  // Keeps a view, not a copy, so the text must outlive the reader; i_ only ever moves forward.
  explicit LineReader(std::string_view text) : s_(text) {}

  // Carriage returns count as space, so a line that ended in CR LF still parses: ReadBoundedLine
  // leaves the CR in the text.
  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool Take(char c) {
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipSpace();
    return i_ == s_.size();
  }
  // A NUL at the end matches no value's first character, so a missing value falls through to the
  // refusal for other kinds.
  char Peek() {
    SkipSpace();
    return i_ < s_.size() ? s_[i_] : '\0';
  }

  // Reads a quoted string and decodes its escapes; a raw control character, an unknown escape or a
  // line ending inside the quotes gives nothing.
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto unit = [&]() -> int32_t {
            if (i_ + 4 > s_.size()) return -1;
            int32_t v = 0;
            for (int k = 0; k < 4; ++k) {
              const int h = HexValue(s_[i_++]);
              if (h < 0) return -1;
              v = v * 16 + h;
            }
            return v;
          };
          int32_t c1 = unit();
          if (c1 < 0) return std::nullopt;
          if (c1 >= 0xD800 && c1 < 0xDC00 && i_ + 1 < s_.size() && s_[i_] == '\\' &&
              s_[i_ + 1] == 'u') {
            i_ += 2;
            const int32_t c2 = unit();
            if (c2 < 0xDC00 || c2 > 0xDFFF) return std::nullopt;
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          }
          AppendUtf8(out, static_cast<char32_t>(c1));
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;  // the line ends inside the string
  }

  // A JSON number as its text, or nothing.
  std::optional<std::string_view> Number() {
    // The text is returned unjudged so the caller decides: "-1", "1.5" and "1e3" are numbers here,
    // and WholeMs refuses all three.
    SkipSpace();
    const std::size_t from = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    auto digits = [&] {
      const std::size_t at = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > at;
    };
    if (!digits()) return std::nullopt;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return std::nullopt;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return std::nullopt;
    }
    return s_.substr(from, i_ - from);
  }

  bool Word(std::string_view word) {
    SkipSpace();
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// Only plain digits and at most 18 of them, so value never passes 999999999999999999 and the
// int64_t cannot overflow.
std::optional<int64_t> WholeMs(std::string_view number) {
  if (number.empty() || number.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The steady clock, so a recording's elapsed milliseconds do not jump when the system time is set.
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads errno, so it must come straight after the failing call, before anything else can change
// errno.
std::string SystemError(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

// Keys come in a fixed order, "sign" only when there is one; bytes 02 FF 41 become "hex":"02FF41".
std::string RecordingLine(const RecordedPacket& p) {
  std::string line = "{\"ms\":" + std::to_string(p.ms) + ",\"time\":";
  AppendJsonString(line, p.time);
  line += ",\"peer\":";
  AppendJsonString(line, p.peer);
  if (!p.sign.empty()) {
    line += ",\"sign\":";
    AppendJsonString(line, p.sign);
  }
  line += ",\"hex\":\"";
  line.reserve(line.size() + 2 * p.bytes.size() + 2);
  for (const uint8_t b : p.bytes) {
    line += kHexDigits[b >> 4];
    line += kHexDigits[b & 15];
  }
  line += "\"}";
  return line;
}

// Keys may come in any order; unknown keys are passed over with their text, number or literal
// values, and a key given twice keeps its last value. why, when not null, gets the reason of a
// refusal.
std::optional<RecordedPacket> ParseRecordingLine(std::string_view line, std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<RecordedPacket> {
    if (why) *why = reason;
    return std::nullopt;
  };
  LineReader r(line);
  if (!r.Take('{')) return fail("not a JSON object");
  RecordedPacket p;
  bool haveMs = false, haveHex = false;
  // An empty object "{}" is whole too, and is refused below for lacking "ms".
  if (!r.Take('}')) {
    do {
      const auto key = r.String();
      if (!key || !r.Take(':')) return fail("not a JSON object");
      const char next = r.Peek();
      if (next == '"') {
        const auto value = r.String();
        if (!value) return fail("not a JSON object");
        if (*key == "time") {
          p.time = *value;
        } else if (*key == "peer") {
          p.peer = *value;
        } else if (*key == "sign") {
          p.sign = *value;
        } else if (*key == "hex") {
          if (value->size() % 2 != 0) return fail("\"hex\" has an odd number of digits");
          // Bounded before decoding, so an overlong hex text is refused without building its
          // bytes.
          if (value->size() > 2 * kMostRecordedBytes)
            return fail("\"hex\" holds more than the 2048 bytes the sign takes in one packet");
          // Cleared so a repeated "hex" replaces the earlier bytes instead of adding to them.
          p.bytes.clear();
          for (std::size_t i = 0; i < value->size(); i += 2) {
            const int hi = HexValue((*value)[i]), lo = HexValue((*value)[i + 1]);
            if (hi < 0 || lo < 0) return fail("\"hex\" holds a character that is no hex digit");
            p.bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
          }
          haveHex = true;
        } else if (*key == "ms") {
          return fail("\"ms\" is not a whole number of at least 0");
        }
      } else if (next == '-' || (next >= '0' && next <= '9')) {
        const auto number = r.Number();
        if (!number) return fail("not a JSON object");
        if (*key == "ms") {
          const auto ms = WholeMs(*number);
          if (!ms) return fail("\"ms\" is not a whole number of at least 0");
          p.ms = *ms;
          haveMs = true;
        } else if (*key == "hex") {
          return fail("\"hex\" is not a text of hex digits");
        }
      } else if (r.Word("true") || r.Word("false") || r.Word("null")) {
        if (*key == "ms") return fail("\"ms\" is not a whole number of at least 0");
        if (*key == "hex") return fail("\"hex\" is not a text of hex digits");
      } else {
        // Nested objects and arrays land here, as does a value missing after the colon.
        return fail("not a JSON object of texts and numbers");
      }
    } while (r.Take(','));
    if (!r.Take('}')) return fail("not a JSON object");
  }
  if (!r.AtEnd()) return fail("more after the JSON object");
  if (!haveMs) return fail("no \"ms\"");
  if (!haveHex) return fail("no \"hex\"");
  return p;
}

// Returns the next good packet, or nothing at the end of the input or once Stopped() holds. Blank
// lines are skipped; each bad line is counted in badLines_, passed to onProblem when there is one,
// and reading goes on after it.
std::optional<RecordedPacket> RecordingReader::Next(const ProblemHandler& onProblem) {
  while (!ended_ && !Stopped()) {
    if (!ReadBoundedLine(in_, kMostRecordingLine, read_)) {
      ended_ = true;
      return std::nullopt;
    }
    // Only the last line can lack a line break, so the loop ends after it.
    if (!read_.lineBreak) ended_ = true;
    ++line_;
    // Blank lines still count in line_, so problem line numbers match the file's own.
    if (!read_.tooLong && read_.text.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::string why;
    // An overlong line is refused without parsing the part of it that was kept.
    if (read_.tooLong) {
      why = "the line is longer than " + std::to_string(kMostRecordingLine) +
            " characters, more than a packet of " + std::to_string(kMostRecordedBytes) +
            " bytes needs";
    } else if (auto packet = ParseRecordingLine(read_.text, &why)) {
      return packet;
    }
    ++badLines_;
    if (!onProblem) continue;
    // A bad last line without its line break is reported as cut short, with the flag set.
    if (read_.lineBreak)
      onProblem({line_, why, false});
    else
      onProblem({line_, "the last line is cut short (" + why + ")", true});
  }
  return std::nullopt;
}

namespace {

// Gathers every packet and problem; stopped tells whether Stopped() ended the reading before the
// input did.
Recording ReadWhole(std::istream& in) {
  RecordingReader reader(in);
  Recording out;
  while (auto packet = reader.Next([&](const RecordingProblem& p) { out.problems.push_back(p); }))
    out.packets.push_back(std::move(*packet));
  out.stopped = reader.Stopped();
  return out;
}

}  // namespace

Recording ParseRecording(std::string_view text) {
  // The text is copied into the stream, which reads it like a file.
  std::istringstream in{std::string(text)};
  return ReadWhole(in);
}

// Opening may succeed for a folder, so stat tells it apart; a failed stat leaves the opened stream
// to be read as it is.
bool OpenRecordingFile(const std::string& path, std::ifstream& in, std::string* error) {
  in.open(path, std::ios::binary);
  if (!in) {
    if (error) *error = SystemError(path);
    return false;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (error) *error = path + ": is a folder";
    return false;
  }
  return true;
}

std::optional<Recording> ReadRecording(const std::string& path, std::string* error) {
  std::ifstream in;
  if (!OpenRecordingFile(path, in, error)) return std::nullopt;
  return ReadWhole(in);
}

// Local time to the second from strftime, then a dot and three digits of milliseconds: 7 ms past
// the second ends in ".007".
std::string RecordingTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  char withMs[40];
  std::snprintf(withMs, sizeof withMs, "%s.%03d", text, static_cast<int>(ms.count()));
  return withMs;
}

std::unique_ptr<RecordingWriter> RecordingWriter::Create(const std::string& path,
                                                         std::string* error,
                                                         Durability durability) {
  // A plain file (or none yet) is made anew, empty, by the one writer of
  // whole files, so a recording that cannot start leaves the old one
  // whole; a pipe or a device (--record /dev/stdout) is written as it is.
  struct stat st {};
  // A path that stat cannot find counts as plain and is made anew.
  const bool special = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  if (!special && !ReplaceFileSafely(path, "")) {
    if (error) *error = SystemError(path);
    return nullptr;
  }
  // O_APPEND puts every write at the end, O_NOCTTY keeps a terminal from becoming the controlling
  // one, and O_CLOEXEC keeps the descriptor from child programs.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = SystemError(path);
    return nullptr;
  }
  return std::unique_ptr<RecordingWriter>(new RecordingWriter(fd, path, durability));
}

RecordingWriter::RecordingWriter(int fd, std::string path, Durability durability)
    : fd_(fd), path_(std::move(path)), durability_(durability), startNs_(SteadyNs()) {}

// Flushes to the disk on either durability before closing; failures here go unreported.
RecordingWriter::~RecordingWriter() {
  ::fdatasync(fd_);
  ::close(fd_);
}

// Whole milliseconds, cut down: 1999999 ns since the start is 1.
int64_t RecordingWriter::ElapsedMs() const { return (SteadyNs() - startNs_) / 1000000; }

// The line is built before the lock is taken; the loop writes it whole across partial writes and
// retries after a signal. A write of 0 bytes counts as a failure, so the loop cannot spin on it.
std::optional<std::string> RecordingWriter::Append(const RecordedPacket& packet) {
  std::string line = RecordingLine(packet);
  line += '\n';
  std::lock_guard lock(mutex_);
  // A line cut short by a failed write is ended first, so this one stands
  // on a line of its own.
  if (lineOpen_) line.insert(line.begin(), '\n');
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? SystemError(path_) : path_ + ": nothing written";
      // Part of a line in the file must be ended before the next one; a
      // failure before the first byte leaves the file as it was.
      if (done > 0) lineOpen_ = true;
      return why;
    }
    done += static_cast<std::size_t>(n);
  }
  lineOpen_ = false;
  // PowerLoss waits for each line to reach the disk before reporting success.
  if (durability_ == Durability::PowerLoss && ::fdatasync(fd_) != 0) return SystemError(path_);
  return std::nullopt;
}

// Fills a packet from the bytes, with ms since the writer was made and the given time or now, then
// appends it; an empty sign leaves "sign" out of the line.
std::optional<std::string> RecordingWriter::Record(std::span<const uint8_t> bytes,
                                                   const std::string& peer, const std::string& time,
                                                   const std::string& sign) {
  RecordedPacket p;
  p.sign = sign;
  p.ms = ElapsedMs();
  p.time = time.empty() ? RecordingTimeNow() : time;
  p.peer = peer;
  p.bytes.assign(bytes.begin(), bytes.end());
  return Append(p);
}
