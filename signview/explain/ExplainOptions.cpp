#include "ExplainOptions.h"

#include "Excerpt.h"
#include "OptionReader.h"
#include "OptionValues.h"
#include "SignGeometry.h"

namespace explain {

std::variant<ExplainOptions, std::string> ReadExplainOptions(
    const std::vector<std::string>& arguments) {
  OptionReader reader;
  reader.Flag("--explain", "");
  const auto help = reader.Flag("-h,--help", "");
  const auto json = reader.Flag("--json", "");
  ExplainOptions o;
  struct Size {
    OptionReader::Id option;
    SizeItems items;
    int& into;
  };
  const Size sizes[] = {
      {reader.Value("--columns", "C", ""), kColumnItems, o.sign.columns},
      {reader.Value("--lines", "L", ""), kLineItems, o.sign.lines},
      {reader.Value("--rows", "R", ""), kRowItems, o.sign.rows},
  };
  const auto color = reader.Value("--color", "on|off", "");
  if (const auto fault = reader.Read(arguments)) {
    const std::string name = Excerpt(fault->arguments.front());
    switch (fault->kind) {
      case OptionFault::Kind::Unknown: return "unknown option " + name;
      case OptionFault::Kind::MissingValue: return "missing value after " + name;
      case OptionFault::Kind::TakesNoValue: return name + " takes no value";
    }
  }
  for (const Size& size : sizes) {
    const auto value = reader.LastValue(size.option);
    if (!value) continue;
    const auto number = ReadSize(size.items, *value);
    if (!number) return NotA(reader.Name(size.option), *value, SizesText(size.items));
    size.into = *number;
  }
  if (const auto value = reader.LastValue(color)) {
    const auto on = ReadOnOff(*value);
    if (!on) return NotA("--color", *value, kOnOffText);
    o.sign.color = *on;
  }
  o.help = reader.Given(help);
  o.json = reader.Given(json);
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
