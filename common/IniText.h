#pragma once
// Whether the bytes of a settings file are a text INI file, one that a save
// can rewrite without losing a byte of what it holds, and how bytes that are
// not one are still read.
#include <optional>
#include <string>
#include <string_view>

// Why bytes are not a text INI file, as words that fit in parentheses
// ("byte 0x00 at offset 37", "line 4 is no section, key=value line or
// comment"), or nothing when they are one. A text INI file holds no control
// byte other than tab, line feed and carriage return (bytes above 0x7F are
// letters of the programs' 8-bit texts and are fine), and each of its lines
// is blank, a comment (';' or '#'), a section "[name]" (a name that is not
// empty) or a "key=value" line
// with a key; no section is given twice (names compare ignoring the case of
// ASCII letters). A UTF-8 byte order mark may open it; no line begins with
// one (blanks aside).
std::optional<std::string> IniTextProblem(std::string_view bytes);

// The first fault of bytes that are not a text INI file, by line: the
// line's number (from 1; a line break of any kind ends a line, as the reader
// counts them) and what is wrong with it ("holds byte 0x00, so it is no text
// file", "is no section, key=value line or comment", "repeats the section
// [pc]").
struct IniFault {
  std::size_t line = 0;
  std::string what;
};
std::optional<IniFault> IniTextFault(std::string_view bytes);

// The number of the line that byte offset lies on (from 1).
std::size_t IniLineAt(std::string_view bytes, std::size_t offset);

// The comment lines of a text INI file that the INI writer would drop: those
// after its last section or key line (after its opening comment when it has
// none), from the line after that entry to the last comment, one "\n" after
// each; empty when there are none. The writer keeps every other comment with
// the entry that follows it.
std::string TrailingComments(std::string_view text);

// The bytes as the INI reader can take them: a NUL byte would end the text
// there, so each becomes a line break and the lines after it are read too.
std::string ReadableIniText(std::string_view bytes);
