/*
 * Converts between the settings file's byte strings and SenderSettings. Reading decodes each
 * string as UTF-8 or Windows-1250 and clamps the stored text count. Writing stores the strings as
 * UTF-8 with their count, and leaves the log window's size to its own writer.
 */
#include "SenderSettings.h"

#include <QStringDecoder>
#include <algorithm>
#include <span>

#include "CodePage1250.h"

namespace {

const std::string kPc = "PC";
const std::string kText = "TEXT";

// Valid UTF-8 is returned as decoded; only when the decoder flags an error are the same bytes
// decoded again as Windows-1250.
QString FromFileText(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  const std::u32string decoded =
      DecodeCp1250(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return QString::fromStdU32String(decoded);
}

}  // namespace

SenderSettings ReadSenderSettings(const SettingsFile& file) {
  SenderSettings settings;
  settings.ipAddress =
      FromFileText(file.GetString(kPc, "IPAddress", settings.ipAddress.toStdString()));
  settings.port = FromFileText(file.GetString(kPc, "Port", settings.port.toStdString()));
  // A negative count reads as 0, and 50000 reads as kMaxStoredTexts. The defaults come from the
  // freshly built struct, so a missing key keeps them.
  const int count = std::clamp(file.GetInteger(kPc, "No.1", 0), 0, kMaxStoredTexts);
  for (int i = 0; i < count; ++i) {
    settings.texts.append(FromFileText(file.GetString(kText, std::to_string(i), "")));
  }
  settings.logWindowSize = ReadLogWindowSize(file);
  return settings;
}

void WriteSenderSettings(SettingsFile& file, const SenderSettings& settings) {
  file.SetString(kPc, "IPAddress", settings.ipAddress.toStdString());
  file.SetString(kPc, "Port", settings.port.toStdString());
  file.SetInteger(kPc, "No.1", static_cast<int32_t>(settings.texts.size()));
  for (qsizetype i = 0; i < settings.texts.size(); ++i) {
    file.SetString(kText, std::to_string(i), settings.texts[i].toStdString());
  }
  WriteLogWindowSize(file, settings.logWindowSize);
}
