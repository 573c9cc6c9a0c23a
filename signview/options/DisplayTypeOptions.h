#pragma once
// The options that choose a sign's display type, named and read alike in
// every mode: --columns, --lines and --rows (sizes the sign comes in) and
// --color (on or off).
#include <optional>
#include <string>
#include <variant>

#include "OptionReader.h"

// What the options chose; nothing where an option was not given.
struct DisplayTypeOptions {
  std::optional<int> columns, lines, rows;
  std::optional<bool> color;
};

struct DisplayTypeIds {
  OptionReader::Id columns, lines, rows, color;
};

// Names the four options in reader, in this order, as signview --help
// lists them.
DisplayTypeIds AddDisplayTypeOptions(OptionReader& reader);

// The values given, or the refusal of the first that is none
// ("--columns '97' is not 96, 120, 128, 144, 192 or 240").
std::variant<DisplayTypeOptions, std::string> ReadDisplayTypeOptions(const OptionReader& reader,
                                                                     const DisplayTypeIds& ids);
