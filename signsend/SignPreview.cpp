/*
 * Shows a text on a simulated sign in a window of its own. SetText encodes the text into a packet.
 * Restart builds a fresh VirtualSign, delivers the packet and fills the warning list. A 20 ms
 * timer then calls Advance, which runs the sign up to the wall-clock time since the restart. The
 * sign's callback stores each snapshot in last_, and Show draws it only when the tick has changed.
 * The read and write helpers map PreviewSettings to the "Preview" section and reject sizes not
 * offered and places out of range.
 */
#include "SignPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "CivilTime.h"
#include "CodePage1250.h"
#include "ExplainFormat.h"
#include "ExplainingSign.h"
#include "Packet.h"
#include "PictureRender.h"
#include "ProgramFolders.h"
#include "SettingsFile.h"
#include "SignGeometry.h"
#include "Utf8.h"
#include "render/VirtualSign.h"

namespace {

const char* const kSection = "Preview";
constexpr int32_t kMostPlace = 16384;  // pixels of a kept place and size

// A stored value counts only when IndexOfSize finds it among the offered items; any other value
// gives fallback.
int SizeOr(const SettingsFile& file, const char* key, SizeItems items, int fallback) {
  const int32_t value = file.GetInteger(kSection, key, fallback);
  return IndexOfSize(items, value) ? value : fallback;
}

// The chosen size is selected by its text, so the box shows it only when it is among items.
void FillSizes(QComboBox* box, SizeItems items, int chosen) {
  for (const std::string_view item : items)
    box->addItem(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));
  box->setCurrentText(QString::number(chosen));
}

}  // namespace

PreviewSettings ReadPreviewSettings(const SettingsFile& file) {
  PreviewSettings s;
  s.columns = SizeOr(file, "Columns", kColumnItems, s.columns);
  s.lines = SizeOr(file, "Lines", kLineItems, s.lines);
  s.rows = SizeOr(file, "Rows", kRowItems, s.rows);
  s.color = file.GetInteger(kSection, "Color", s.color ? 1 : 0) != 0;
  // These defaults lie just below the allowed range, and missing Width and Height read as 0. So a
  // missing key fails the check below and leaves place empty.
  const int32_t left = file.GetInteger(kSection, "Left", -kMostPlace - 1);
  const int32_t top = file.GetInteger(kSection, "Top", -kMostPlace - 1);
  const int32_t width = file.GetInteger(kSection, "Width", 0);
  const int32_t height = file.GetInteger(kSection, "Height", 0);
  // The check is inclusive of low and kMostPlace. A width of 99 or a Left of -16385 discards the
  // whole place, not just that value.
  const auto within = [](int32_t v, int32_t low) { return v >= low && v <= kMostPlace; };
  if (within(left, -kMostPlace) && within(top, -kMostPlace) && within(width, 100) &&
      within(height, 80))
    s.place = QRect(left, top, width, height);
  return s;
}

void WritePreviewSettings(SettingsFile& file, const PreviewSettings& s) {
  file.SetInteger(kSection, "Columns", s.columns);
  file.SetInteger(kSection, "Lines", s.lines);
  file.SetInteger(kSection, "Rows", s.rows);
  file.SetInteger(kSection, "Color", s.color ? 1 : 0);
  // Without a place, the four place keys stay as the file has them.
  if (s.place) {
    file.SetInteger(kSection, "Left", s.place->x());
    file.SetInteger(kSection, "Top", s.place->y());
    file.SetInteger(kSection, "Width", s.place->width());
    file.SetInteger(kSection, "Height", s.place->height());
  }
}

// Qt::Window makes the preview a top-level window even though it has a parent.
SignPreview::SignPreview(const PreviewSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window),
      columns_(new QComboBox(this)),
      lines_(new QComboBox(this)),
      rows_(new QComboBox(this)),
      color_(new QCheckBox(tr("Color"), this)),
      view_(new QLabel(this)),
      warnings_(new QListWidget(this)),
      timer_(new QTimer(this)) {
  setWindowTitle(tr("signsend preview"));
  // The boxes are filled before the connections below exist, so setting the initial choices
  // restarts nothing.
  FillSizes(columns_, kColumnItems, settings.columns);
  FillSizes(lines_, kLineItems, settings.lines);
  FillSizes(rows_, kRowItems, settings.rows);
  color_->setChecked(settings.color);
  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel(tr("Columns"), this));
  choices->addWidget(columns_);
  choices->addWidget(new QLabel(tr("Lines"), this));
  choices->addWidget(lines_);
  choices->addWidget(new QLabel(tr("Rows"), this));
  choices->addWidget(rows_);
  choices->addWidget(color_);
  choices->addStretch();
  view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(view_, 1);
  layout->addWidget(warnings_);
  if (settings.place)
    setGeometry(*settings.place);
  else
    resize(1000, 420);
  // The sizes and colour are read only in Restart, so any change rebuilds the sign from time zero.
  for (QComboBox* box : {columns_, lines_, rows_})
    connect(box, &QComboBox::currentTextChanged, this, [this] { Restart(); });
  connect(color_, &QCheckBox::toggled, this, [this] { Restart(); });
  timer_->setInterval(20);
  connect(timer_, &QTimer::timeout, this, [this] { Advance(); });
}

SignPreview::~SignPreview() = default;

QStringList SignPreview::Warnings() const {
  QStringList lines;
  for (int i = 0; i < warnings_->count(); ++i) lines << warnings_->item(i)->text();
  return lines;
}

PreviewSettings SignPreview::Settings() const {
  PreviewSettings s;
  // The box texts are the sizes as decimal strings, so toInt gives the numbers back.
  s.columns = columns_->currentText().toInt();
  s.lines = lines_->currentText().toInt();
  s.rows = rows_->currentText().toInt();
  s.color = color_->isChecked();
  // The current geometry is always stored, so once a preview exists, its place is what gets
  // written.
  s.place = geometry();
  return s;
}

// Clearing the packet first means a text that cannot be encoded leaves packet_ empty. Restart then
// runs a sign with nothing delivered, and the refusal is the only warning listed.
void SignPreview::SetText(const QString& text) {
  packet_.clear();
  warnings_->clear();
  const auto decoded = DecodeUtf8(text.toStdString());
  const Cp1250Text encoded = EncodeCp1250(decoded ? *decoded : std::u32string());
  // unencodableAt indexes the decoded code points, so the character named is the one at the
  // position EncodeCp1250 reports.
  if (encoded.unencodableAt) {
    warnings_->addItem(
        tr("Not sent: the character %1 has no byte in the code page Windows-1250")
            .arg(QString::fromStdString(NameCharacter((*decoded)[*encoded.unencodableAt]))));
  } else {
    packet_ = BuildPacket(encoded.bytes);
  }
  Restart();
}

void SignPreview::Restart() {
  const PreviewSettings s = Settings();
  VirtualSignSetup setup;
  setup.choices = {std::to_string(s.columns), std::to_string(s.lines), std::to_string(s.rows),
                   s.color};
  setup.clockStart = LocalTimeNow();
  setup.fontDirectories = ProgramFontDirectories();
  // Dropping the old snapshot and the shown tick keeps Show from treating the new sign's first
  // tick as already drawn.
  last_ = EngineSnapshot{};
  shownTick_ = UINT64_MAX;
  sign_ =
      std::make_unique<VirtualSign>(setup, [this](int64_t, const EngineSnapshot& t) { last_ = t; });
  if (!packet_.empty()) {
    // Delivered at time 0, the packet is the new sign's first input, as if it had just been
    // received.
    sign_->Deliver(0, packet_);
    // The mistakes the sign forgives, as signview's log names them
    // ("  ! code: message").
    warnings_->clear();
    explain::ExplainingSign explainer({s.columns, s.lines, s.rows, s.color}, setup.fontDirectories);
    // A reason from Start becomes the only line. Otherwise each warning is trimmed and its first
    // two characters dropped, so "  ! code: message" becomes "code: message".
    if (const auto why = explainer.Start()) {
      warnings_->addItem(QString::fromStdString(*why));
    } else {
      for (const std::string& line : WarningLines(explainer.Explain(packet_).explanation))
        warnings_->addItem(QString::fromStdString(line).trimmed().mid(2));
    }
  }
  // Cleared so that a running sign shows its own flash phase; only FreezeAt forces one.
  phaseA_.reset();
  elapsed_.start();
  timer_->start();
  Advance();
}

void SignPreview::Advance() {
  if (!sign_) return;
  // Right after Restart, 0 ms have elapsed, and the floor of 1 still runs the sign to 1 ms.
  sign_->RunUntil(std::max<int64_t>(elapsed_.elapsed(), 1));
  Show();
}

// Restart starts the timer and advances once, so the timer is stopped again after it. The sign
// then runs to ms without the wall clock. The shown tick is reset so that Show redraws with the
// forced phase, even when the tick equals the one already drawn.
void SignPreview::FreezeAt(int64_t ms, std::optional<bool> phaseA) {
  timer_->stop();
  Restart();
  timer_->stop();
  sign_->RunUntil(std::max<int64_t>(ms, 1));
  phaseA_ = phaseA;
  shownTick_ = UINT64_MAX;
  Show();
}

void SignPreview::Show() {
  // Nothing is drawn until a snapshot with columns has arrived, nor when its tick is the one
  // already shown.
  if (last_.columns <= 0 || last_.tick == shownTick_) return;
  shownTick_ = last_.tick;
  // Without a forced phase, a flashPhase of 1 shows phase A, and any other value shows phase B.
  const ClientPicture p = RenderPicture(last_, phaseA_.value_or(last_.flashPhase == 1));
  // The QImage only wraps p's pixel buffer, which goes away with p, so copy() takes the pixels
  // into picture_ first.
  picture_ = QImage(reinterpret_cast<const uchar*>(p.pixels.data()), p.width, p.height,
                    QImage::Format_ARGB32)
                 .copy();
  view_->setPixmap(QPixmap::fromImage(picture_));
}
