#pragma once
// How --help lists options: each one's names two blanks in, its
// description in a column beside them, wrapped between words so that its
// first line ends by column 79 and each further line by column 80 (forced
// breaks at '\n'), names longer than the column wrapped as well.
#include <string>
#include <vector>

struct HelpEntry {
  std::string names;  // "-h, --help" or "--port <port>"
  std::string description;
};

std::string HelpLayout(const std::vector<HelpEntry>& entries);
