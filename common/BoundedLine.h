#pragma once
// Reading input line by line with a bound on what one line may take, so a
// reader's memory does not grow with its input, however long a line is.
#include <cstddef>
#include <istream>
#include <string>

struct BoundedLine {
  std::string text;        // the line without its line break, at most the bound
  bool tooLong = false;    // the line had more characters, which were dropped
  bool lineBreak = false;  // the line ended with a line break ('\n')
};

// Reads the next line of in into line, keeping at most most characters of
// it. False at the end of the input (nothing was left to read).
bool ReadBoundedLine(std::istream& in, std::size_t most, BoundedLine& line);
