#pragma once
// The sender's preview: a window of its own that shows a text as a sign of
// a chosen size and colour shows it, animated on the sign's own time (a
// tick every 100 ms, flashing, the moving text), with the mistakes the sign
// forgives listed under it. It follows the text given to it; each new text
// starts the sign anew, as the packet would. The sign is --render's
// (VirtualSign, on virtual time without a thread) with the shipped font
// files, and the picture is the simulation window's at scale 1.
//
// Its place, size and sign are kept in the sender's settings file, section
// "Preview" (keys Left, Top, Width, Height, Columns, Lines, Rows, Color).
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "EngineSnapshot.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QTimer;
class SettingsFile;
class VirtualSign;

struct PreviewSettings {
  int columns = 192, lines = 16, rows = 2;
  bool color = true;
  std::optional<QRect> place;  // the window's, none until it was opened
  bool operator==(const PreviewSettings&) const = default;
};

// The settings in a loaded file: a size the sign does not come in, or a
// place that is no sensible window, reads as the default.
PreviewSettings ReadPreviewSettings(const SettingsFile& file);
// Puts settings into file (saving is the caller's step).
void WritePreviewSettings(SettingsFile& file, const PreviewSettings& settings);

class SignPreview : public QWidget {
  Q_OBJECT
public:
  explicit SignPreview(const PreviewSettings& settings, QWidget* parent = nullptr);
  ~SignPreview() override;

  // Starts the sign anew with text (UTF-8, sent in Windows-1250).
  void SetText(const QString& text);
  // Stops the sign's time at ms since the text's start (a whole number of
  // ticks shows the tick before it, as --render --seconds does) and shows
  // phase A (true), B (false) or the phase the tick showed.
  void FreezeAt(int64_t ms, std::optional<bool> phaseA = std::nullopt);

  // The picture shown, at scale 1 (null before the first tick).
  QImage Picture() const { return picture_; }
  // The warning lines shown ("code: message"), or the reason there is no
  // packet.
  QStringList Warnings() const;
  // The sign chosen and the window's place.
  PreviewSettings Settings() const;

private:
  void Restart();
  void Advance();
  void Show();

  QComboBox* columns_;
  QComboBox* lines_;
  QComboBox* rows_;
  QCheckBox* color_;
  QLabel* view_;
  QListWidget* warnings_;
  QTimer* timer_;
  QElapsedTimer elapsed_;
  std::vector<uint8_t> packet_;
  std::unique_ptr<VirtualSign> sign_;
  EngineSnapshot last_;
  std::optional<bool> phaseA_;
  QImage picture_;
  uint64_t shownTick_ = UINT64_MAX;
};
