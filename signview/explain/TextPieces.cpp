// A text packet: its runs of characters, its markup codes with their
// arguments as the layout masks them, and its moving section, read by the
// layout's own rules (MarkupRules.h) from the text the interpreter makes of
// the packet (PacketRules.h).
#include <algorithm>
#include <optional>

#include "Decoding.h"
#include "MarkupRules.h"
#include "ShownText.h"

namespace explain::detail {

namespace {

// The text buffer holds as many bytes as the sign keeps of a packet.
constexpr std::size_t kTextSize = packets::kKeptBytes;
// Marks that no run of characters is open.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Bytes that a text draws as nothing but a space.
bool Blank(uint8_t b) { return b == ' ' || b == 0x00 || b == 0x03 || b == 0xA0; }

// The attributes the layout holds while it reads the text.
struct Attributes {
  // The look a text starts in: ink 1, paper 0, flashing off, font 0.
  int ink = 1, paper = 0, flash = 0, font = 0;
};

// Reads as "font 2, " followed by the ink's name, " on ", the paper's name, and ", flashing" when
// flashing is on.
std::string Describe(const Attributes& a) {
  return "font " + std::to_string(a.font) + ", " + ColourName(a.ink) + " on " +
         ColourName(a.paper) + (a.flash ? ", flashing" : "");
}

// Walks the text that the interpreter made of one packet, appending pieces and warnings to
// Findings as it goes. A text position maps to a packet byte by adding kPayloadAt. attributes_
// carries the look from code to code, so each run is described in the look it is drawn in, and
// runFrom_ marks where the open run began.
class TextReader {
public:
  TextReader(const PacketView& p, const SignGeometry& sign, Findings& f)
      : p_(p), sign_(sign), f_(f) {
    packets::TextOfPacket(p.Copy(), text_);
    f.endByte = p.FindEndByte(packets::kPayloadAt);
    // contentEnd_ is one past the last non-zero byte. An all-zero text gives 0, and Read then adds
    // no piece.
    for (std::size_t i = 0; i < kTextSize; ++i)
      if (text_[i] != 0) contentEnd_ = i + 1;
  }

  void Read() {
    std::size_t pos = 0;
    while (pos < contentEnd_) {
      const uint8_t c = text_[pos];
      // Every '$' ends the open run before its code is read, so a run never holds a code.
      if (c == markup::kCodeStart) {
        Flush(pos);
        pos = Code(pos);
      } else if (f_.endByte && PacketByte(pos) == *f_.endByte) {
        // An end byte inside the text ends the run and gets a piece of its own.
        Flush(pos);
        f_.pieces.push_back(
            {PieceKind::EndByte, *f_.endByte, 1, "03", "end byte, drawn as a space"});
        ++pos;
      } else {
        if (runFrom_ == kNone) runFrom_ = pos;
        ++pos;
      }
    }
    // Closes a run that reaches the last content byte.
    Flush(contentEnd_);
  }

private:
  static std::size_t PacketByte(std::size_t position) { return position + packets::kPayloadAt; }
  // Positions past the buffer read as 0, so a code at the very end takes 0 bytes as its argument.
  uint8_t At(std::size_t position) const { return position < kTextSize ? text_[position] : 0; }
  // The packet bytes of text positions from..to that came with the packet.
  std::span<const uint8_t> Written(std::size_t from, std::size_t to) const {
    // Clipped to the bytes the packet brought and the sign kept, so positions the interpreter
    // filled beyond the packet have no written bytes.
    const std::size_t kept = std::min(p_.Size(), packets::kKeptBytes);
    return p_.Bytes(PacketByte(from), std::min(PacketByte(to), kept));
  }

  void Flush(std::size_t to) {
    if (runFrom_ == kNone) return;
    const auto bytes = Written(runFrom_, to);
    // A run draws when any written byte is not blank, and its length counts only written bytes.
    const bool draws = std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return !Blank(b); });
    f_.pieces.push_back({PieceKind::Characters, PacketByte(runFrom_), bytes.size(),
                         ShownBytes(bytes), Describe(attributes_), draws});
    runFrom_ = kNone;
  }

  void Warn(WarningCode code, std::string message, std::size_t position) {
    f_.warnings.push_back({code, std::move(message), PacketByte(position)});
  }

  // A masked argument: the code at pos, its argument at text position arg,
  // what the sign does with it and which of its bits count (empty: the
  // effect says it all).
  void Masked(std::size_t pos, std::size_t arg, std::size_t end, const std::string& effect,
              const std::string& bitsThatCount) {
    // name quotes the '$' and its letter; bytes quotes the code with all its argument bytes.
    const std::string name = ShownBytes(Written(pos, pos + 2));
    const auto bytes = Written(pos, end);
    // An end byte inside the argument comes first. Next comes a last argument byte beyond the kept
    // packet, which the sign reads as 00. Only otherwise are the argument bytes quoted, with the
    // bits that count. The first two warnings point at the argument and the third at the '$'.
    if (f_.endByte && PacketByte(arg) <= *f_.endByte && *f_.endByte < PacketByte(end))
      Warn(WarningCode::MaskedArgument,
           Quoted(name) + " takes the end byte 03 as its argument: " + effect, arg);
    else if (!p_.Kept(PacketByte(end - 1)))
      Warn(WarningCode::MaskedArgument,
           Quoted(name) + " lacks argument bytes at the end of the packet: the sign reads 00 " +
               "there: " + effect,
           arg);
    else
      Warn(WarningCode::MaskedArgument,
           Quoted(ShownBytes(bytes)) + " " + effect +
               (bitsThatCount.empty() ? "" : ": only " + bitsThatCount + " count"),
           pos);
  }

  // Reads the code whose '$' is at pos; returns the position after it.
  std::size_t Code(std::size_t pos) {
    const uint8_t letter = At(pos + 1);
    const std::size_t arg = pos + 2;
    // next is the position after the letter's argument bytes, and Written(pos, next) gives the
    // piece's length and written form.
    const std::size_t next = arg + markup::ArgumentBytes(letter);
    const uint8_t x = At(arg);
    const auto digit = [](uint8_t b, char last) { return b >= '0' && b <= last; };
    Piece piece{PieceKind::Code, PacketByte(pos), Written(pos, next).size(),
                ShownBytes(Written(pos, next)), ""};
    piece.letter = letter;
    switch (letter) {
      case markup::kInk:
        // With kLineBreak as its argument the code breaks the line instead. It takes no value and
        // leaves the ink as it was.
        if (x == markup::kLineBreak) {
          piece.meaning = "line break: the text goes on on the next line";
          break;
        }
        // value keeps the low two bits asked for, while the ink used comes from InkOf with the
        // sign's colour. For "$C5" on a colour sign, '5' is 0x35, so the warning says it sets ink
        // 1.
        piece.value = x & 3;
        attributes_.ink = markup::InkOf(x, sign_.color);
        piece.meaning = "ink " + std::string(ColourName(attributes_.ink));
        if (!sign_.color)
          piece.meaning += " (" + std::string(ColourName(x)) + " asked; this sign has no colour)";
        if (!digit(x, '3') && sign_.color)
          Masked(pos, arg, next, "sets ink " + std::to_string(x & 3) + " (" + ColourName(x) + ")",
                 "the low two bits of its argument");
        else if (!digit(x, '3'))
          Masked(pos, arg, next, "is no colour digit; this sign has no colour and draws red", "");
        break;
      case markup::kFlash:
        // Only '0' and '1' pass without a warning.
        attributes_.flash = piece.value = markup::FlashOf(x);
        piece.meaning = attributes_.flash ? "flashing on" : "flashing off";
        if (!digit(x, '1'))
          Masked(pos, arg, next, "sets flashing " + std::string(attributes_.flash ? "on" : "off"),
                 "the lowest bit of its argument");
        break;
      case markup::kPaper:
        attributes_.paper = piece.value = markup::PaperOf(x);
        piece.meaning = "paper " + std::string(ColourName(attributes_.paper));
        if (!digit(x, '3'))
          Masked(pos, arg, next,
                 "sets paper " + std::to_string(attributes_.paper) + " (" +
                     ColourName(attributes_.paper) + ")",
                 "the low two bits of its argument");
        break;
      case markup::kFont:
        attributes_.font = piece.value = markup::FontOf(x);
        piece.meaning = "font " + std::to_string(attributes_.font);
        if (!digit(x, '9'))
          Masked(pos, arg, next, "selects font " + std::to_string(attributes_.font),
                 "the low four bits of its argument");
        break;
      case markup::kBar: Bar(pos, arg, next, piece); break;
      case markup::kTime:
      case markup::kDate: Clock(pos, arg, next, letter, piece); break;
      case markup::kInsert: {
        // Numbers from 10 up name no variable and draw nothing. Numbers 0 to 9 draw the variable's
        // next character.
        const int n = piece.value = markup::VariableOf(x);
        if (n >= 10) {
          piece.meaning = "variable " + std::to_string(n) + " does not exist: nothing is inserted";
          Masked(pos, arg, next,
                 "reads variable " + std::to_string(n) +
                     ", which does not exist (only 0 to 9): nothing is inserted",
                 "");
        } else {
          piece.meaning = "the next character of variable " + std::to_string(n);
          piece.draws = true;
          if (!digit(x, '9'))
            Masked(pos, arg, next, "reads variable " + std::to_string(n),
                   "the low four bits of its argument");
        }
        break;
      }
      // Moving pushes its own piece and returns where the text resumes after the section, not
      // next.
      case markup::kMoving: return Moving(pos, piece);
      default: Unknown(pos, letter, piece); break;
    }
    f_.pieces.push_back(piece);
    return next;
  }

  void Bar(std::size_t pos, std::size_t arg, std::size_t next, Piece& piece) {
    // The three argument bytes, read as 0 past the buffer. The warning says all three are consumed
    // even when they are not digits.
    const uint8_t digits[3] = {At(arg), At(arg + 1), At(arg + 2)};
    const int number = piece.value = markup::BarNumber(digits);
    piece.draws = number > 0;
    piece.meaning = number > 0 ? "a bar of " + Count(number, "column", "columns") + " in ink " +
                                     ColourName(attributes_.ink)
                               : std::string("no bar");
    const bool threeDigits =
        std::all_of(digits, digits + 3, [](uint8_t b) { return b >= '0' && b <= '9'; });
    if (!threeDigits)
      Masked(pos, arg, next,
             "has no three digits: the sign " +
                 (number > 0 ? "draws a bar of " + Count(number, "column", "columns")
                             : std::string("draws no bar")) +
                 " and consumes all three bytes",
             "");
  }

  void Clock(std::size_t pos, std::size_t arg, std::size_t next, uint8_t letter, Piece& piece) {
    const int kind = letter == markup::kTime ? 0 : 1;
    const uint8_t v = At(arg);
    static const char* const kParts[2][4] = {
        {"the time hh:mm:ss", "the hours", "the minutes", "the seconds"},
        {"the date dd.mm.yyyy", "the day", "the month", "the year"}};
    // An accepted argument indexes kParts by its digit: a time code with '2' gives value 2 and
    // "the minutes". Any other argument shows nothing and warns.
    if (markup::ClockPartOf(kind, v)) {
      piece.value = v - '0';
      piece.meaning = kParts[kind][piece.value];
      piece.draws = true;
      return;
    }
    piece.meaning = "shows nothing";
    Masked(pos, arg, next,
           std::string("shows nothing: ") + (kind == 0 ? "the time" : "the date") +
               " takes 0 (all), 1, 2 or 3",
           "");
  }

  void Unknown(std::size_t pos, uint8_t letter, Piece& piece) {
    piece.meaning = "no code: both bytes are consumed, nothing is drawn";
    const std::string written = Quoted(Written(pos, pos + 2));
    // A '$' whose next byte is the end byte, and a '$' whose letter the packet never brought, get
    // messages of their own. Only a full two-byte code is quoted.
    if (f_.endByte && PacketByte(pos + 1) == *f_.endByte) {
      Warn(WarningCode::UnknownCode,
           "\"$\" before the end byte is no code: the sign consumes it with the end byte and "
           "draws nothing",
           pos);
      return;
    }
    if (!p_.Kept(PacketByte(pos + 1))) {
      Warn(WarningCode::UnknownCode,
           "\"$\" at the end of the packet is no code: the sign draws nothing for it", pos);
      return;
    }
    std::string message = written + " is no code: the sign consumes both bytes and draws nothing";
    // A lower-case letter is tried in upper case, and if that is a code letter the message names
    // it. Any other byte is mapped to 0.
    const uint8_t upper = letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : 0;
    if (markup::IsCodeLetter(upper))
      message += " (codes are upper-case: \"$" + std::string(1, static_cast<char>(upper)) + "\")";
    Warn(WarningCode::UnknownCode, message, pos);
  }

  // "$M" at pos: the first one starts the moving section, later ones are
  // ignored.
  std::size_t Moving(std::size_t pos, Piece& piece) {
    const std::size_t after = pos + 2;
    // Only the first "$M" reads a section. A later one is a two-byte piece, and the text after it
    // is read as usual.
    if (movingSeen_) {
      piece.meaning =
          "ignored: only the first moving section of a text scrolls, so what "
          "follows is drawn in place";
      f_.pieces.push_back(piece);
      return after;
    }
    movingSeen_ = true;
    uint8_t out[kTextSize];
    std::vector<uint32_t> codes;
    // Writes the scrolled bytes to out and collects in codes the positions of each '$' inside the
    // section. It returns the section's length, how it ended and where the text resumes.
    const markup::MovingSection section =
        markup::ReadMovingSection(text_, kTextSize, static_cast<uint32_t>(after), out, &codes);
    const std::span<const uint8_t> scrolled(out, section.length);
    const auto written = Written(pos, section.resume);
    piece.kind = PieceKind::Moving;
    piece.length = written.size();
    piece.written = ShownBytes(written, 60);
    // Indexed by section.end, in the order of its four ways of ending.
    static const char* const kEnds[] = {"up to \"$CR\"", "ended by the end byte",
                                        "ended by a zero byte", "running to the end of the text"};
    piece.meaning = "moving section, " + std::string(kEnds[static_cast<int>(section.end)]) +
                    ": scrolls " + Quoted(scrolled, 60) + " through the rest of its line in " +
                    Describe(attributes_);
    piece.draws =
        std::any_of(scrolled.begin(), scrolled.end(), [](uint8_t b) { return !Blank(b); });
    f_.pieces.push_back(piece);
    // Records the packet bytes from the "$M" to where the text resumes.
    f_.movingSections.push_back({PacketByte(pos), PacketByte(section.resume)});

    if (!codes.empty()) {
      std::string list;
      // For each code the '$' and its letter are quoted. For the ink code the byte after it is
      // quoted too, since that byte is dropped as well.
      for (uint32_t at : codes) {
        // The '$' is kept; the byte after it (and after "$C" the next) is dropped.
        const std::size_t dropped = At(at + 1) == markup::kInk ? 2 : 1;
        if (!list.empty()) list += ", ";
        list += Quoted(Written(at, at + 1 + dropped));
      }
      Warn(WarningCode::LiteralInMoving,
           "the moving section holds " + list +
               ", which it does not interpret: the \"$\" scrolls as a character and the " +
               "letter is dropped, so it scrolls " + Quoted(scrolled, 60),
           codes.front());
    }
    // Reading goes on after the section, so its bytes make no runs or codes of their own.
    return section.resume;
  }

  const PacketView& p_;
  const SignGeometry& sign_;
  Findings& f_;
  // The text as the interpreter made it, filled from the packet in the constructor.
  uint8_t text_[kTextSize];
  std::size_t contentEnd_ = 0;
  std::size_t runFrom_ = kNone;
  Attributes attributes_;
  bool movingSeen_ = false;
};

}  // namespace

// The reader holds references to p, sign and f, so it lives only for this call.
void ExplainText(const PacketView& p, const SignGeometry& sign, Findings& f) {
  TextReader(p, sign, f).Read();
}

}  // namespace explain::detail
