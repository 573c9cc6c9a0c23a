/*
 * Turns signview's argument list into either a SignviewOptions value to run with or a
 * CommandLineExit that carries an exit code and a text. ParseSignviewOptions registers every
 * option with one OptionReader and reads the arguments after the program name. It then decides in
 * a fixed order: form faults first, then --help, --version, stray positionals and --wall-example.
 * Only after that does it build the options, checking each value and the combinations between
 * them. Every refusal goes through Refuse, and ApplyOptions later copies the display type and port
 * into the simulator settings.
 */
#include "SignviewOptions.h"

#include <QHostAddress>

#include "Excerpt.h"
#include "IntegerText.h"
#include "LumidotVersion.h"
#include "OptionReader.h"
#include "OptionValues.h"
#include "PortNumber.h"
#include "SimulatorSettings.h"
#include "WallFile.h"

namespace {

const char* const kDescription =
    "Simulates a Lumidot LED sign: packets sent to its TCP port show as the sign would "
    "show them.\nWithout options it opens its windows.\n"
    "signview --render OUT.png|OUT.gif … renders it into a file instead (see "
    "signview --render --help).";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Every command-line refusal exits with code 2, apart from the 0 of --help, --version and
// --wall-example, and ends with the pointer to --help.
CommandLineExit Refuse(const QString& why) {
  return CommandLineExit{2, "signview: " + why + "\nTry 'signview --help'."};
}

// A fault of the command line's form, worded as signview has always worded it.
QString FaultText(const OptionFault& fault) {
  // Drops the leading dashes before Excerpt, so an unknown '--colr' is named 'colr'.
  const auto bare = [](const std::string& name) {
    return Q(Excerpt(name.substr(name.find_first_not_of('-'))));
  };
  // Missing and unwanted values name the option as typed, dashes kept; only unknown options fall
  // through to the listing below.
  switch (fault.kind) {
    case OptionFault::Kind::MissingValue:
      return "Missing value after '" + Q(Excerpt(fault.arguments.front())) + "'.";
    case OptionFault::Kind::TakesNoValue:
      return "Unexpected value after '" + Q(Excerpt(fault.arguments.front())) + "'.";
    case OptionFault::Kind::Unknown: break;
  }
  // One unknown name gives the singular wording; several are joined, so '--a --b' gives "Unknown
  // options: a, b.".
  if (fault.arguments.size() == 1) return "Unknown option '" + bare(fault.arguments.front()) + "'.";
  QStringList names;
  for (const std::string& name : fault.arguments) names << bare(name);
  return "Unknown options: " + names.join(", ") + ".";
}

}  // namespace

CommandLine ParseSignviewOptions(const QStringList& arguments) {
  OptionReader reader;
  const auto help = reader.Flag("-h,--help", "Shows this help.");
  const auto version = reader.Flag("-v,--version", "Shows the version.");
  const auto headless = reader.Flag("--headless",
                                    "Runs without a window, the display started at once; "
                                    "log lines go to standard output.");
  const auto terminal = reader.Flag("--terminal",
                                    "Draws the sign in the terminal whenever it changes, cut "
                                    "at the terminal's width (into a file or pipe: plain "
                                    "frames, a character per LED, each picture once).");
  // The display-type options are registered by shared code; their ids are read back by
  // ReadDisplayTypeOptions and checked against --wall below.
  const DisplayTypeIds display = AddDisplayTypeOptions(reader);
  const auto port = reader.Value("--port", "port", "The packet port (default 10001).");
  const auto snapshot =
      reader.Value("--snapshot", "file", "Writes the sign's picture as PNG whenever it changes.");
  const auto http = reader.Value("--http", "port", "Serves the sign over HTTP on this port.");
  const auto httpBind = reader.Value("--http-bind", "address",
                                     "With --http: the address the HTTP view listens on "
                                     "(default 127.0.0.1).");
  const auto clock =
      reader.Value("--clock", "YYYY-MM-DD HH:MM:SS", "Starts the sign's clock at this local time.");
  const auto settings = reader.Value("--settings", "file",
                                     "Reads and writes this settings file instead of "
                                     "signview.INI beside the program.");
  const auto record = reader.Value("--record", "file",
                                   "Records every packet taken into this file, one JSON line "
                                   "each, written as it arrives (signsend --replay sends them "
                                   "again).");
  const auto wall = reader.Value(
      "--wall", "file",
      "With --headless: runs every sign of this wall file ([sign NAME] sections) in one "
      "process, each on its own port; log lines are prefixed [NAME], --record writes one "
      "file with a \"sign\" field per line, and the file is written back at the end.");
  const auto wallExample = reader.Value(
      "--wall-example", "n",
      "Prints a wall file of n signs of mixed sizes on consecutive ports from 10001 (or from "
      "--port).");
  // Handled before this reader (ExplainProgram.h); listed for --help.
  reader.Flag("--explain",
              "Explains packets given in hex (or one per line of standard input) as the sign "
              "takes them, without a port or a window; see signview --explain --help.");

  // Index 0 is the program name, so reading starts at 1.
  std::vector<std::string> args;
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
  // A form fault is refused before --help is looked at, so 'signview --help --bogus' exits with
  // code 2, not the help.
  if (const auto fault = reader.Read(args)) return Refuse(FaultText(*fault));
  // An option absent from the arguments reads as empty text here.
  const auto value = [&](OptionReader::Id option) { return reader.LastValue(option).value_or(""); };
  // Builds the "not a …" refusal from the option's name, the value given and the form expected.
  const auto refuseValue = [&](OptionReader::Id option, const std::string& what) {
    return Refuse(Q(NotA(reader.Name(option), value(option), what)));
  };
  // --help and --version win over every later check, positional arguments included, with exit code
  // 0.
  if (reader.Given(help))
    return CommandLineExit{0, Q("Usage: signview [options]\n" + std::string(kDescription) +
                                "\n\nOptions:\n" + HelpLayout(reader.HelpEntries()))};
  if (reader.Given(version)) return CommandLineExit{0, QString("signview ") + kLumidotVersion};
  if (!reader.Positionals().empty())
    return Refuse("unexpected argument '" + Q(Excerpt(reader.Positionals().front())) + "'");
  // --wall-example prints and exits before any option other than --port is validated.
  if (reader.Given(wallExample)) {
    // Consecutive ports from the first up to the highest port.
    int firstPort = 10001;
    if (reader.Given(port)) {
      const std::optional<int> chosen = ParsePort(value(port));
      if (!chosen) return refuseValue(port, std::string(kPortRangeText));
      firstPort = *chosen;
    }
    // Caps the count so the last sign's port stays in range: starting at kHighestPort - 2, at most
    // 3 signs fit.
    const int mostSigns = kHighestPort - firstPort + 1;
    // A count that is not an integer, below 1 or above that cap is refused, with the allowed range
    // and ports in the message.
    const std::optional<int32_t> count = ParseInteger(value(wallExample));
    if (!count || *count < 1 || *count > mostSigns)
      return refuseValue(wallExample, "a number from 1 to " + std::to_string(mostSigns) +
                                          " (ports " + std::to_string(firstPort) + " to " +
                                          std::to_string(kHighestPort) + ")");
    QString example = Q(WallExample(*count, firstPort));
    example.chop(1);  // the line break that ends the text is printed with it
    return CommandLineExit{0, example};
  }

  SignviewOptions o;
  o.headless = reader.Given(headless);
  o.terminal = reader.Given(terminal);
  // Holds either a refusal text or the display options.
  auto displayType = ReadDisplayTypeOptions(reader, display);
  if (const auto* why = std::get_if<std::string>(&displayType)) return Refuse(Q(*why));
  // Assigns only the DisplayTypeOptions base of o, leaving headless and terminal, set above,
  // untouched.
  static_cast<DisplayTypeOptions&>(o) = std::get<DisplayTypeOptions>(displayType);
  // Without --port, o.port stays empty and ApplyOptions keeps the port stored in the settings.
  if (reader.Given(port)) {
    o.port = ParsePort(value(port));
    if (!o.port) return refuseValue(port, std::string(kPortRangeText));
  }
  if (reader.Given(http)) {
    // Unlike --port, --http also takes the any-port form, kept as 0 per the header.
    o.httpPort = ParsePortOrAny(value(http));
    if (!o.httpPort) return refuseValue(http, std::string(kPortOrAnyText));
  }
  // These three stay empty when their option was not given.
  o.snapshot = Q(value(snapshot));
  o.settings = Q(value(settings));
  o.record = Q(value(record));
  // Given with an empty value, --record is refused rather than read as no recording.
  if (reader.Given(record) && o.record.isEmpty()) return Refuse("--record needs a file name");
  if (reader.Given(httpBind)) {
    o.httpBind = Q(value(httpBind));
    // QHostAddress must parse the text as an IP address; a null result, as for a host name, is
    // refused.
    if (QHostAddress(o.httpBind).isNull()) return refuseValue(httpBind, "an IP address");
  }
  if (reader.Given(clock)) {
    // The text must match this exact form as local time; anything else, such as a missing seconds
    // field, gives an invalid QDateTime and a refusal.
    const QDateTime start = QDateTime::fromString(Q(value(clock)), "yyyy-MM-dd HH:mm:ss");
    if (!start.isValid()) return refuseValue(clock, "YYYY-MM-DD HH:MM:SS");
    o.clock = start;
  }
  o.wall = Q(value(wall));
  if (reader.Given(wall)) {
    // An empty wall file name is refused, and a wall runs only headless.
    if (o.wall.isEmpty()) return Refuse("--wall needs a file name");
    if (!o.headless) return Refuse("--wall needs --headless");
    // A wall's signs are set in its file, each section on its own.
    for (const OptionReader::Id one : {display.columns, display.lines, display.rows, display.color,
                                       port, settings, terminal, snapshot})
      if (reader.Given(one))
        return Refuse(Q(reader.Name(one)) +
                      " sets one sign; a wall's signs are set in the wall file");
  }
  // The address is the HTTP view's: alone it would be taken and do nothing.
  if (reader.Given(httpBind) && !o.httpPort) return Refuse("--http-bind needs --http");
  // The output modes work only without windows, so a windowed run refuses them instead of dropping
  // them.
  if (!o.headless && (o.terminal || !o.snapshot.isEmpty() || o.httpPort))
    return Refuse("--terminal, --snapshot and --http need --headless");
  // Reaching here, every given value has passed its check.
  return o;
}

// Only the display type and the port are written into the settings here.
void ApplyOptions(const SignviewOptions& o, SimulatorSettings& s) {
  ChooseDisplayType(o, s);
  // Without --port the settings keep their stored port.
  if (o.port) s.remote = *o.port;
}
