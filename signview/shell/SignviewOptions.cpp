#include "SignviewOptions.h"

#include <functional>

#include <QCommandLineParser>
#include <QHostAddress>

#include "Excerpt.h"
#include "IntegerText.h"
#include "LumidotVersion.h"
#include "PortNumber.h"
#include "SimulatorSettings.h"
#include "WallFile.h"

namespace {
// A display-type list's items as numbers.
QList<int> Numbers(const DisplayList& list) {
  QList<int> numbers;
  for (std::string_view item : list.items)
    numbers << QByteArray(item.data(), static_cast<qsizetype>(item.size())).toInt();
  return numbers;
}

// The items as a message names them: "1 to 4" for a run of numbers, else
// "96, 120, 128, 144, 192 or 240".
QString ItemsText(const DisplayList& list) {
  const QList<int> numbers = Numbers(list);
  if (numbers.last() - numbers.first() == numbers.size() - 1)
    return QString("%1 to %2").arg(numbers.first()).arg(numbers.last());
  QStringList texts;
  for (int n : numbers) texts << QString::number(n);
  return texts.mid(0, texts.size() - 1).join(", ") + " or " + texts.last();
}

// A value of a display-type option: one of the list's numbers.
std::function<std::optional<int>(const QString&)> ItemOf(const DisplayList& list) {
  return [numbers = Numbers(list)](const QString& text) -> std::optional<int> {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || !numbers.contains(value)) return std::nullopt;
    return value;
  };
}

// A value as a refusal quotes it: cut short.
QString Cut(const QString& value) { return QString::fromStdString(Excerpt(value.toStdString())); }

std::optional<int> PacketPort(const QString& text) { return ParsePort(text.toStdString()); }

// The HTTP view's port: a port number, or 0 for any free port.
std::optional<int> HttpPort(const QString& text) {
  const std::optional<int32_t> number = ParseInteger(text.toStdString());
  if (!number || (*number != 0 && !IsPortNumber(*number))) return std::nullopt;
  return *number;
}
}  // namespace

CommandLine ParseSignviewOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Simulates a Lumidot LED sign: packets sent to its TCP port show as the sign would "
      "show them.\nWithout options it opens its windows.\n"
      "signview --render OUT.png|OUT.gif … renders it into a file instead (see "
      "signview --render --help).");
  const QCommandLineOption help({"h", "help"}, "Shows this help.");
  const QCommandLineOption version({"v", "version"}, "Shows the version.");
  const QCommandLineOption headless("headless",
                                    "Runs without a window, the display started at once; "
                                    "log lines go to standard output.");
  const QCommandLineOption terminal("terminal",
                                    "Draws the sign in the terminal whenever it changes, cut "
                                    "at the terminal's width (into a file or pipe: plain "
                                    "frames, a character per LED, each picture once).");
  const auto& [columnList, lineList, rowList] = kDisplayLists;
  const QCommandLineOption columns("columns", "LED columns: " + ItemsText(columnList) + ".", "n");
  const QCommandLineOption lines("lines", "LED lines per row: " + ItemsText(lineList) + ".", "n");
  const QCommandLineOption rows("rows", "Sign rows: " + ItemsText(rowList) + ".", "n");
  const QCommandLineOption color("color", "Colour codes honoured: on or off.", "on|off");
  const QCommandLineOption port("port", "The packet port (default 10001).", "port");
  const QCommandLineOption snapshot(
      "snapshot", "Writes the sign's picture as PNG whenever it changes.", "file");
  const QCommandLineOption http("http", "Serves the sign over HTTP on this port.", "port");
  const QCommandLineOption httpBind("http-bind",
                                    "With --http: the address the HTTP view listens on "
                                    "(default 127.0.0.1).",
                                    "address");
  const QCommandLineOption clock("clock", "Starts the sign's clock at this local time.",
                                 "YYYY-MM-DD HH:MM:SS");
  const QCommandLineOption settings("settings",
                                    "Reads and writes this settings file instead of "
                                    "signview.INI beside the program.",
                                    "file");
  const QCommandLineOption record("record",
                                  "Records every packet taken into this file, one JSON line "
                                  "each, written as it arrives (signsend --replay sends them "
                                  "again).",
                                  "file");
  const QCommandLineOption wall(
      "wall",
      "With --headless: runs every sign of this wall file ([sign NAME] sections) in one "
      "process, each on its own port; log lines are prefixed [NAME], --record writes one "
      "file with a \"sign\" field per line, and the file is written back at the end.",
      "file");
  const QCommandLineOption wallExample(
      "wall-example",
      "Prints a wall file of n signs of mixed sizes on consecutive ports from 10001 (or from "
      "--port).",
      "n");
  // Handled before this parser (ExplainProgram.h); listed for --help.
  const QCommandLineOption explain(
      "explain",
      "Explains packets given in hex (or one per line of standard input) as the sign takes "
      "them, without a port or a window; see signview --explain --help.");
  parser.addOptions({help, version, headless, terminal, columns, lines, rows, color, port, snapshot,
                     http, httpBind, clock, settings, record, wall, wallExample, explain});

  auto refuse = [](const QString& why) {
    return CommandLineExit{2, "signview: " + why + "\nTry 'signview --help'."};
  };
  if (!parser.parse(arguments)) return refuse(parser.errorText());
  if (parser.isSet(help))
    return CommandLineExit{0, parser.helpText().replace("<executable_name>", "signview")};
  if (parser.isSet(version)) return CommandLineExit{0, QString("signview ") + kLumidotVersion};
  if (!parser.positionalArguments().isEmpty())
    return refuse("unexpected argument '" + Cut(parser.positionalArguments().first()) + "'");
  if (parser.isSet(wallExample)) {
    // Consecutive ports from the first up to the highest port.
    int firstPort = 10001;
    if (parser.isSet(port)) {
      const std::optional<int> chosen = PacketPort(parser.value(port));
      if (!chosen)
        return refuse(QString("--port '%1' is not %2")
                          .arg(Cut(parser.value(port)),
                               QString::fromLatin1(kPortRangeText.data(), kPortRangeText.size())));
      firstPort = *chosen;
    }
    const int mostSigns = kHighestPort - firstPort + 1;
    const QString text = parser.value(wallExample);
    const std::optional<int32_t> count = ParseInteger(text.toStdString());
    if (!count || *count < 1 || *count > mostSigns)
      return refuse(QString("--wall-example '%1' is not a number from 1 to %2 (ports %3 to %4)")
                        .arg(Cut(text))
                        .arg(mostSigns)
                        .arg(firstPort)
                        .arg(kHighestPort));
    QString example = QString::fromStdString(WallExample(*count, firstPort));
    example.chop(1);  // the line break that ends the text is printed with it
    return CommandLineExit{0, example};
  }

  SignviewOptions o;
  o.headless = parser.isSet(headless);
  o.terminal = parser.isSet(terminal);
  struct NumberOption {
    const QCommandLineOption& option;
    std::optional<int>& into;
    std::function<std::optional<int>(const QString&)> read;
    QString what;
  };
  const QString portRange = QString::fromLatin1(kPortRangeText.data(), kPortRangeText.size());
  const NumberOption numbers[] = {
      {columns, o.columns, ItemOf(columnList), ItemsText(columnList)},
      {lines, o.lines, ItemOf(lineList), ItemsText(lineList)},
      {rows, o.rows, ItemOf(rowList), ItemsText(rowList)},
      {port, o.port, PacketPort, portRange},
      {http, o.httpPort, HttpPort, "0 (any free port) or " + portRange},
  };
  for (const auto& n : numbers) {
    if (!parser.isSet(n.option)) continue;
    const QString text = parser.value(n.option);
    n.into = n.read(text);
    if (!n.into)
      return refuse(
          QString("--%1 '%2' is not %3").arg(n.option.names().first(), Cut(text), n.what));
  }
  if (parser.isSet(color)) {
    const QString text = parser.value(color).toLower();
    if (text == "on" || text == "1" || text == "yes")
      o.color = true;
    else if (text == "off" || text == "0" || text == "no")
      o.color = false;
    else
      return refuse("--color '" + Cut(parser.value(color)) + "' is not on or off");
  }
  o.snapshot = parser.value(snapshot);
  o.settings = parser.value(settings);
  o.record = parser.value(record);
  if (parser.isSet(record) && o.record.isEmpty()) return refuse("--record needs a file name");
  if (parser.isSet(httpBind)) {
    o.httpBind = parser.value(httpBind);
    if (QHostAddress(o.httpBind).isNull())
      return refuse("--http-bind '" + Cut(o.httpBind) + "' is not an IP address");
  }
  if (parser.isSet(clock)) {
    const QDateTime start = QDateTime::fromString(parser.value(clock), "yyyy-MM-dd HH:mm:ss");
    if (!start.isValid())
      return refuse("--clock '" + Cut(parser.value(clock)) + "' is not YYYY-MM-DD HH:MM:SS");
    o.clock = start;
  }
  o.wall = parser.value(wall);
  if (parser.isSet(wall)) {
    if (o.wall.isEmpty()) return refuse("--wall needs a file name");
    if (!o.headless) return refuse("--wall needs --headless");
    // A wall's signs are set in its file, each section on its own.
    for (const QCommandLineOption* one :
         {&columns, &lines, &rows, &color, &port, &settings, &terminal, &snapshot})
      if (parser.isSet(*one))
        return refuse("--" + one->names().first() +
                      " sets one sign; a wall's signs are set in the wall file");
  }
  // The address is the HTTP view's: alone it would be taken and do nothing.
  if (parser.isSet(httpBind) && !o.httpPort) return refuse("--http-bind needs --http");
  const bool windowless = o.headless;
  if (!windowless && (o.terminal || !o.snapshot.isEmpty() || o.httpPort))
    return refuse("--terminal, --snapshot and --http need --headless");
  return o;
}

void ApplyOptions(const SignviewOptions& o, SimulatorSettings& s) {
  const std::optional<int> SignviewOptions::*chosen[] = {
      &SignviewOptions::columns, &SignviewOptions::lines, &SignviewOptions::rows};
  for (std::size_t i = 0; i < kDisplayLists.size(); ++i)
    if (const auto& number = o.*chosen[i])
      s.*kDisplayLists[i].index = IndexOfItem(kDisplayLists[i], *number);
  if (o.color) s.color = *o.color;
  if (o.port) s.remote = *o.port;
}
