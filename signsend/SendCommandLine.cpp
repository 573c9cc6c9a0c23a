#include "SendCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QStringDecoder>
#include <optional>
#include <string>

#include "BoundedLine.h"
#include "Excerpt.h"
#include "IntegerText.h"
#include "OutgoingText.h"
#include "PacketSender.h"
#include "PortNumber.h"
#include "ReplayCommand.h"
#include "Version.h"

namespace {

// The longest line of input read: four bytes for each character of the
// longest text a packet holds, and more.
constexpr std::size_t kMostInputLine = 4096;

struct Target {
  QString host;
  quint16 port = 10001;
  uint8_t address = kBroadcastAddress;
};

// An integer option's value within [low, high], or a message saying why not.
std::optional<int32_t> ReadNumber(const QString& text, int32_t low, int32_t high,
                                  const QString& what, QString& error) {
  const std::string digits = text.toStdString();
  const std::optional<int32_t> value = ParseInteger(digits);
  if (!value) {
    const QString quoted = QString::fromStdString(Excerpt(digits));
    // Digits beyond 32 bits are a number all the same, only too large.
    if (IntegerRefusal(digits) != "is not an integer")
      error = QStringLiteral("%1 '%2' is outside %3 to %4").arg(what, quoted).arg(low).arg(high);
    else
      error = QStringLiteral("'%1' is not a valid integer value").arg(quoted);
    return std::nullopt;
  }
  if (*value < low || *value > high) {
    error = QStringLiteral("%1 %2 is outside %3 to %4").arg(what).arg(*value).arg(low).arg(high);
    return std::nullopt;
  }
  return value;
}

// Sends one packet and waits for the end of the send, printing each step.
bool SendOne(const Target& target, const QString& text, const OutgoingPacket& packet,
             QTextStream& out, QTextStream& err) {
  PacketSender sender;
  QEventLoop loop;
  bool sent = false;
  QObject::connect(&sender, &PacketSender::Connected, [&] { out << "Connect OK" << Qt::endl; });
  QObject::connect(&sender, &PacketSender::Sent, [&] { out << "Send : " << text << Qt::endl; });
  QObject::connect(&sender, &PacketSender::Disconnected,
                   [&] { out << "Disconnect OK" << Qt::endl; });
  QObject::connect(&sender, &PacketSender::ConnectFailed, [&] {
    err << "signsend: Error connection to " << target.host << " port " << target.port << Qt::endl;
  });
  QObject::connect(&sender, &PacketSender::Finished, [&](bool ok) {
    sent = ok;
    loop.quit();
  });
  sender.Send(target.host, target.port,
              QByteArray(reinterpret_cast<const char*>(packet.bytes.data()),
                         static_cast<qsizetype>(packet.bytes.size())));
  if (sender.Busy()) loop.exec();
  return sent;
}

OutgoingPacket Prepare(const Target& target, const QString& text) {
  return PrepareTextPacket(text.toStdU32String(), target.address);
}

// The parser's help, whose usage line names the program as it was started
// ("./signsend", a whole path): it names it "signsend".
QString HelpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  const QString usage = QStringLiteral("Usage: ");
  const QString started = QCoreApplication::arguments().value(0);
  if (!started.isEmpty() && text.startsWith(usage + started))
    text.replace(usage.size(), started.size(), QStringLiteral("signsend"));
  return text;
}

}  // namespace

int RunCommandLine(const QStringList& arguments, std::istream& input, QTextStream& out,
                   QTextStream& err) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Sends texts to a Lumidot sign or to signview, one packet per text over a connection of\n"
      "its own. Without TEXT, each line of standard input is sent. Texts are sent in the code\n"
      "page Windows-1250 and may be at most 252 bytes long.\n"
      "Without any argument, signsend opens its window.\n\n"
      "Exit codes: 0 all sent, 1 no connection, 2 bad option, port or address,\n"
      "3 a text too long or with a character the code page cannot hold (of the lines of\n"
      "standard input, every other line is sent)."));
  // Qt's own help options would add --help-all for Qt's options, which
  // signsend does not take: both names show this help.
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Displays this help."));
  const QCommandLineOption helpAllOption(
      QStringLiteral("help-all"),
      QStringLiteral("Displays this help too (signsend takes no Qt-specific options)."));
  parser.addOption(helpOption);
  parser.addOption(helpAllOption);
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption hostOption(QStringLiteral("host"),
                                      QStringLiteral("The sign's address or host name."),
                                      QStringLiteral("HOST"));
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("The sign's TCP port (default 10001)."),
                                      QStringLiteral("PORT"), QStringLiteral("10001"));
  const QCommandLineOption addressOption(
      QStringLiteral("address"),
      QStringLiteral(
          "The sign's address byte, 0 to 255, decimal or $/0x hexadecimal (default 255)."),
      QStringLiteral("BYTE"), QStringLiteral("255"));
  parser.addOption(hostOption);
  parser.addOption(portOption);
  parser.addOption(addressOption);
  const QCommandLineOption replayOption(
      QStringLiteral("replay"),
      QStringLiteral("Sends the packets of a recording made by signview, with their gaps."),
      QStringLiteral("FILE"));
  const QCommandLineOption speedOption(
      QStringLiteral("speed"),
      QStringLiteral("With --replay: the gaps divided by X (default 1; 0: no waiting)."),
      QStringLiteral("X"), QStringLiteral("1"));
  parser.addOption(replayOption);
  parser.addOption(speedOption);
  parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("A text to send."),
                               QStringLiteral("[TEXT …]"));

  if (!parser.parse(arguments)) {
    err << "signsend: " << parser.errorText() << Qt::endl;
    return kExitUsage;
  }
  if (parser.isSet(helpOption) || parser.isSet(helpAllOption)) {
    out << HelpText(parser);
    return kExitSent;
  }
  if (parser.isSet(versionOption)) {
    out << "signsend " << kSignsendVersion << Qt::endl;
    return kExitSent;
  }
  if (!parser.isSet(hostOption) || parser.value(hostOption).isEmpty()) {
    err << "signsend: --host is required (start signsend without arguments for its window)"
        << Qt::endl;
    return kExitUsage;
  }

  Target target;
  target.host = parser.value(hostOption);
  QString error;
  const std::optional<int32_t> port =
      ReadNumber(parser.value(portOption), kLowestPort, kHighestPort, "port", error);
  const std::optional<int32_t> address =
      port ? ReadNumber(parser.value(addressOption), 0, 255, "address", error) : std::nullopt;
  if (!port || !address) {
    err << "signsend: " << error << Qt::endl;
    return kExitUsage;
  }
  target.port = static_cast<quint16>(*port);
  target.address = static_cast<uint8_t>(*address);

  if (parser.isSet(replayOption) || parser.isSet(speedOption))
    return RunReplayCommand(parser, replayOption, speedOption, addressOption, target.host,
                            target.port, out, err);

  const QStringList texts = parser.positionalArguments();
  if (!texts.isEmpty()) {
    // Every text is checked before the first is sent, so a bad one sends
    // nothing at all.
    std::vector<OutgoingPacket> packets;
    for (const QString& text : texts) {
      packets.push_back(Prepare(target, text));
      if (!packets.back().Ready()) {
        err << "signsend: " << QString::fromStdString(packets.back().refusal) << Qt::endl;
        return kExitTextRefused;
      }
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
      if (!SendOne(target, texts[i], packets[static_cast<std::size_t>(i)], out, err)) {
        return kExitNoConnection;
      }
    }
    return kExitSent;
  }

  // Lines of input are sent as they come, so a script can feed a sign as
  // it goes. A line that cannot be sent is named and skipped, and the run
  // goes on; a connection that fails ends it.
  // Each line is read with a bound (no text that fits a packet is longer),
  // so an input of any size takes the memory of one line.
  bool refused = false;
  int number = 0;
  for (BoundedLine read; ReadBoundedLine(input, kMostInputLine, read);) {
    ++number;
    std::string& line = read.text;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text =
        utf8.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    const OutgoingPacket packet =
        read.tooLong
            ? OutgoingPacket{{},
                             "Not sent: the line is longer than " + std::to_string(kMostInputLine) +
                                 " bytes, a packet holds at most " + std::to_string(kMaxPayload) +
                                 " bytes of text"}
        : utf8.hasError() ? OutgoingPacket{{}, "Not sent: the line is no UTF-8 text"}
                          : Prepare(target, text);
    if (!packet.Ready()) {
      err << "signsend: line " << number << ": " << QString::fromStdString(packet.refusal)
          << Qt::endl;
      refused = true;
      continue;
    }
    if (!SendOne(target, text, packet, out, err)) return kExitNoConnection;
  }
  return refused ? kExitTextRefused : kExitSent;
}
