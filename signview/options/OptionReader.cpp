/*
 * Wraps a CLI11 app so that each mode can register flags and one-value options, read its arguments
 * and ask for results by numeric Id. Table holds the app and one Entry per option, indexed by
 * every long and short name. That index lets Read pair "--name=value" and "--name value" itself
 * before CLI11 parses. Afterwards the arguments CLI11 left over are split into unknown options and
 * positionals. The query methods index entries by Id, so an Id must come from this reader's Flag
 * or Value, and the answers describe the last Read.
 */
#include "OptionReader.h"

#include <algorithm>
#include <map>

#include <CLI/CLI.hpp>

struct OptionReader::Table {
  CLI::App app;
  struct Entry {
    CLI::Option* option;
    bool takesValue;
    std::string valueName;
    std::string description;
  };
  std::vector<Entry> entries;
  std::map<std::string, Id, std::less<>> byName;  // "--columns", "-h"
  std::vector<std::string> positionals;

  // Ids are positions in entries, handed out from 0 in the order options are named. A name that is
  // already mapped keeps its first Id, because emplace does not overwrite.
  Id Add(CLI::Option* option, bool takesValue, std::string valueName, std::string description) {
    const Id id = entries.size();
    for (const std::string& n : option->get_lnames()) byName.emplace("--" + n, id);
    for (const std::string& n : option->get_snames()) byName.emplace("-" + n, id);
    entries.push_back({option, takesValue, std::move(valueName), std::move(description)});
    return id;
  }
  const Entry* Find(std::string_view name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : &entries[it->second];
  }
};

OptionReader::OptionReader() : table_(std::make_unique<Table>()) {
  CLI::App& app = table_->app;
  // Help is an option of each mode's own, and arguments no option takes
  // are the mode's to judge.
  app.set_help_flag();
  app.allow_extras();
  app.positionals_at_end(false);
}

OptionReader::~OptionReader() = default;

OptionReader::Id OptionReader::Flag(const std::string& names, const std::string& description) {
  return table_->Add(table_->app.add_flag(names), false, "", description);
}

OptionReader::Id OptionReader::Value(const std::string& names, const std::string& valueName,
                                     const std::string& description, Repeat repeat) {
  CLI::Option* option = table_->app.add_option(names);
  option->type_size(1)->expected(1)->multi_option_policy(
      repeat == Repeat::Keep ? CLI::MultiOptionPolicy::TakeAll : CLI::MultiOptionPolicy::TakeLast);
  return table_->Add(option, true, valueName, description);
}

std::optional<OptionFault> OptionReader::Read(const std::vector<std::string>& arguments) {
  // "--name=value" goes to CLI11 as two arguments, so that an empty value
  // is a value and a flag with a value is a fault of its own.
  std::vector<std::string> split;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--") {
      split.insert(split.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                   arguments.end());
      break;
    }
    // Only arguments that start with "--" are split at '='. "-p=80" is therefore looked up whole
    // and, matching no name, passes through as given.
    const std::size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const Table::Entry* known = table_->Find(std::string_view(a).substr(0, eq));
    if (!known) {
      split.push_back(a);
      continue;
    }
    if (eq != std::string::npos && !known->takesValue)
      return OptionFault{OptionFault::Kind::TakesNoValue, {a.substr(0, eq)}};
    split.push_back(a.substr(0, eq));
    if (eq != std::string::npos) {
      split.push_back(a.substr(eq + 1));
    } else if (known->takesValue) {
      // A value option given as the very last argument has no value to take.
      if (i + 1 == arguments.size()) return OptionFault{OptionFault::Kind::MissingValue, {a}};
      // The next argument is taken even when it starts with '-', so "--sign -x" gives the value
      // "-x".
      split.push_back(arguments[++i]);  // whatever it looks like
    }
  }
  // CLI11's vector overload of parse reads its arguments from the back, hence the reversal.
  std::vector<std::string> reversed(split.rbegin(), split.rend());  // as CLI11 takes them
  try {
    table_->app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // Every value was paired with its option above; what is left is a
    // name CLI11 reads otherwise, such as short flags run together.
    return OptionFault{OptionFault::Kind::Unknown, {e.what()}};
  }
  OptionFault unknown;
  table_->positionals.clear();
  bool afterDashes = false;
  // Only the first "--" separates. Every argument after it, including dash-led ones, is
  // positional; a lone "-" is positional too, because size must exceed 1.
  for (const std::string& a : table_->app.remaining()) {
    if (a == "--" && !afterDashes) {
      afterDashes = true;
      continue;
    }
    if (!afterDashes && a.size() > 1 && a[0] == '-')
      unknown.arguments.push_back(a.substr(0, a.find('=')));
    else
      table_->positionals.push_back(a);
  }
  // Every unknown option is gathered before the fault is returned, so the fault lists them all in
  // order.
  if (!unknown.arguments.empty()) return unknown;
  return std::nullopt;
}

bool OptionReader::Given(Id option) const { return table_->entries[option].option->count() > 0; }

std::optional<std::string> OptionReader::LastValue(Id option) const {
  const auto& results = table_->entries[option].option->results();
  if (results.empty()) return std::nullopt;
  return results.back();
}

// parse_order lists an option once for each time it was given, and the per-option counter picks
// the result with the same index. "--a 1 --b 2 --a 3" thus yields (a,1), (b,2), (a,3). The index
// check skips any occurrence without a stored result.
std::vector<std::pair<OptionReader::Id, std::string>> OptionReader::ValuesInOrder() const {
  std::map<const CLI::Option*, std::size_t> taken;
  std::vector<std::pair<Id, std::string>> values;
  for (const CLI::Option* option : table_->app.parse_order()) {
    const auto it = std::find_if(table_->entries.begin(), table_->entries.end(),
                                 [&](const Table::Entry& e) { return e.option == option; });
    // Flags carry no value and are skipped, as are options no entry registered.
    if (it == table_->entries.end() || !it->takesValue) continue;
    const std::size_t index = taken[option]++;
    if (index < option->results().size())
      values.emplace_back(static_cast<Id>(it - table_->entries.begin()), option->results()[index]);
  }
  return values;
}

const std::vector<std::string>& OptionReader::Positionals() const { return table_->positionals; }

std::string OptionReader::Name(Id option) const {
  const CLI::Option* o = table_->entries[option].option;
  // The first long name is preferred, then the first short one.
  if (!o->get_lnames().empty()) return "--" + o->get_lnames().front();
  return "-" + o->get_snames().front();
}

std::vector<HelpEntry> OptionReader::HelpEntries() const {
  std::vector<HelpEntry> help;
  for (const Table::Entry& e : table_->entries) {
    std::string names;
    // Short names come before long ones, and a value option adds its value name: "-p, --port
    // <port>".
    for (const std::string& n : e.option->get_snames()) names += (names.empty() ? "-" : ", -") + n;
    for (const std::string& n : e.option->get_lnames())
      names += (names.empty() ? "--" : ", --") + n;
    if (e.takesValue) names += " <" + e.valueName + ">";
    help.push_back({names, e.description});
  }
  return help;
}
