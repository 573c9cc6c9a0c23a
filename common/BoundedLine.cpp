/*
 * Reads a line byte by byte from the stream buffer, keeping at most most characters but still
 * consuming the rest, so the next call starts on the following line; a '\r' stays in the text.
 */
#include "BoundedLine.h"

bool ReadBoundedLine(std::istream& in, std::size_t most, BoundedLine& line) {
  line.text.clear();
  line.tooLong = false;
  line.lineBreak = false;
  std::streambuf* buffer = in.rdbuf();
  if (!buffer) return false;
  bool gotAny = false;
  for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
    gotAny = true;
    if (c == '\n') {
      line.lineBreak = true;
      break;
    }
    if (line.text.size() < most) {
      line.text += static_cast<char>(c);
    } else {
      line.tooLong = true;
    }
  }
  return gotAny;
}
