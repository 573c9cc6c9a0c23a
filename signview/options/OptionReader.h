#pragma once
// One mode's command line, read by CLI11: the mode names its options
// (flags, and options taking one value each time they are given, as
// "--name value" or "--name=value"), reads the arguments, and takes what
// was given. Every mode of signview reads its arguments through this; the
// mode words the faults and checks the values (OptionValues.h).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HelpLayout.h"

// What makes a command line unreadable before any value is looked at.
struct OptionFault {
  enum class Kind {
    Unknown,       // options no mode's table names (every one, in order)
    MissingValue,  // the last argument is an option that takes a value
    TakesNoValue,  // "--flag=value"
  };
  Kind kind = Kind::Unknown;
  // The arguments at fault as given, each option's name without "=value".
  std::vector<std::string> arguments;
};

class OptionReader {
public:
  using Id = std::size_t;

  OptionReader();
  ~OptionReader();
  OptionReader(const OptionReader&) = delete;
  OptionReader& operator=(const OptionReader&) = delete;

  // names: CLI11's form, "-h,--help" or "--port". A value option given
  // again replaces its value, unless it keeps every value (Repeat::Keep).
  enum class Repeat { LastWins, Keep };
  Id Flag(const std::string& names, const std::string& description);
  Id Value(const std::string& names, const std::string& valueName, const std::string& description,
           Repeat repeat = Repeat::LastWins);

  // Reads arguments (without the program's name). The arguments that are
  // no option, nor an option's value, are kept in order (Positionals).
  std::optional<OptionFault> Read(const std::vector<std::string>& arguments);

  bool Given(Id option) const;
  // The value last given, or nothing.
  std::optional<std::string> LastValue(Id option) const;
  // Every value of the options given, in the order given.
  std::vector<std::pair<Id, std::string>> ValuesInOrder() const;
  const std::vector<std::string>& Positionals() const;
  // The option's long name with its dashes: "--columns".
  std::string Name(Id option) const;

  // The options as --help lists them, in the order they were named.
  std::vector<HelpEntry> HelpEntries() const;

private:
  struct Table;
  std::unique_ptr<Table> table_;
};
