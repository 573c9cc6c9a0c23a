/*
 * Turns the --explain command line into ExplainOptions or a one-line refusal, and writes its help
 * text. ReadExplainOptions registers every flag on one OptionReader, lets AddDisplayTypeOptions
 * add the display-type options, reads once, and only then has ReadDisplayTypeOptions check them.
 * Sizes left out keep SignGeometry's defaults, and ExplainHelp takes its defaults from a default
 * SignGeometry, so the help and the parser agree.
 */
#include "ExplainOptions.h"

#include "DisplayTypeOptions.h"
#include "Excerpt.h"
#include "OptionReader.h"
#include "SignGeometry.h"

namespace explain {

std::variant<ExplainOptions, std::string> ReadExplainOptions(
    const std::vector<std::string>& arguments) {
  OptionReader reader;
  // Registered only so that "--explain" among the arguments is not an unknown option; whether it
  // was given is never asked.
  reader.Flag("--explain", "");
  const auto help = reader.Flag("-h,--help", "");
  const auto json = reader.Flag("--json", "");
  const DisplayTypeIds display = AddDisplayTypeOptions(reader);
  // A reader fault ends the reading before any display type is checked; the option is named by an
  // Excerpt of the fault's first argument.
  if (const auto fault = reader.Read(arguments)) {
    const std::string name = Excerpt(fault->arguments.front());
    switch (fault->kind) {
      case OptionFault::Kind::Unknown: return "unknown option " + name;
      case OptionFault::Kind::MissingValue: return "missing value after " + name;
      case OptionFault::Kind::TakesNoValue: return name + " takes no value";
    }
  }
  // Reached only once every option was recognised; a refusal string from here is returned
  // unchanged.
  auto displayType = ReadDisplayTypeOptions(reader, display);
  if (const auto* why = std::get_if<std::string>(&displayType)) return *why;
  const auto& chosen = std::get<DisplayTypeOptions>(displayType);
  ExplainOptions o;
  // value_or leaves the SignGeometry default in place for each size or colour that was not given.
  o.sign.columns = chosen.columns.value_or(o.sign.columns);
  o.sign.lines = chosen.lines.value_or(o.sign.lines);
  o.sign.rows = chosen.rows.value_or(o.sign.rows);
  o.sign.color = chosen.color.value_or(o.sign.color);
  o.help = reader.Given(help);
  o.json = reader.Given(json);
  // The HEX arguments stay text here; RunExplainProgram parses them.
  o.packets = reader.Positionals();
  return o;
}

std::string ExplainHelp() {
  const SignGeometry usual;
  return "Usage: signview --explain [--columns C --lines L --rows R --color on|off] [--json]\n"
         "                          [HEX...]\n"
         "Explains packets as the sign takes them, without opening a port or a window: the\n"
         "log lines the sign writes for each, the mistakes it forgives (\"  ! code: ...\")\n"
         "and the pieces it reads. Each HEX argument is one packet (\"02 FF 41 42 03\");\n"
         "without any, each line of standard input is one: a line that is no packet is\n"
         "named on standard error and skipped, and reading stops after 100 of them. A\n"
         "packet holds at most 2048 bytes, as the sign takes in one receive. Display\n"
         "type: " +
         std::to_string(usual.columns) + " x " + std::to_string(usual.lines) + " x " +
         std::to_string(usual.rows) + ", colour " + (usual.color ? "on" : "off") +
         ", unless given. --json: one JSON object a line for\n"
         "each packet, as /packets.json lists them, with \"shown\": what each row of the\n"
         "sign shows after a text packet, as /shown.json lists it (null for a command).\n"
         "The sizes a sign comes in: --columns " +
         SizesText(kColumnItems) + ",\n--lines " + SizesText(kLineItems) + ", --rows " +
         SizesText(kRowItems) + ".\n" +
         "Exit code: 0 no warnings, 4 warnings, 2 bad usage or a line of input that is no\n"
         "packet, 1 no font file for the display type could be read (the message names\n"
         "the folders searched; nothing is explained).";
}

}  // namespace explain
