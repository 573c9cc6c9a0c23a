#pragma once
// The command line of signview --explain (see ExplainProgram.h).
#include <string>
#include <variant>
#include <vector>

#include "PacketExplanation.h"

namespace explain {

struct ExplainOptions {
  SignGeometry sign;                 // --columns, --lines, --rows, --color
  std::vector<std::string> packets;  // the HEX arguments, as given
  bool help = false;
  bool json = false;
};

// Reads arguments (without the program's name; "--explain" among them);
// a refusal is why not, for "signview: " to begin.
std::variant<ExplainOptions, std::string> ReadExplainOptions(
    const std::vector<std::string>& arguments);

// The text of signview --explain --help.
std::string ExplainHelp();

}  // namespace explain
