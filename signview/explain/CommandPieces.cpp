// A command packet: its letter, its arguments as the interpreter masks them
// (the same rules: PacketRules.h), where its end byte lies.
#include <algorithm>

#include "Decoding.h"
#include "ShownText.h"

namespace explain::detail {

namespace {

using packets::kArgumentsAt;

// The command's name as written: "$G".
std::string Name(const packets::CommandRule& rule) {
  return std::string("$") + static_cast<char>(rule.letter);
}

// One argument byte at position i, with its meaning. Bytes the packet lacks
// are read as the sign reads them (the end byte, then zeros).
Piece ArgumentPiece(const PacketView& p, std::size_t i, int value, std::string meaning) {
  // The piece covers one byte only when the packet sent it and the sign keeps it; a missing byte
  // gets length 0 but still shows and counts the value the sign reads there (the end byte or zero,
  // via At).
  Piece piece{PieceKind::Argument, i, p.Kept(i) ? 1u : 0u, Hex2(p.At(i)), std::move(meaning)};
  piece.letter = p.At(packets::kLetterAt);
  piece.value = value;
  return piece;
}

// A command with n argument bytes at fixed places: where its end byte is,
// and a warning when the arguments are missing or followed by more bytes.
void FixedArguments(const PacketView& p, const packets::CommandRule& rule, Findings& f) {
  const std::size_t n = static_cast<std::size_t>(rule.argumentBytes);
  const std::size_t end = kArgumentsAt + n;
  // The end byte is looked for only after the n fixed argument bytes, so a 0x03 among the
  // arguments is read as an argument and not as the end.
  f.endByte = p.FindEndByte(end);
  if (f.endByte) {
    // Example: with n = 2 and the first 0x03 three bytes past end, those three bytes become one
    // Ignored piece and one warning naming them.
    if (*f.endByte > end) {
      f.pieces.push_back({PieceKind::Ignored, end, *f.endByte - end,
                          ShownBytes(p.Bytes(end, *f.endByte), 40), "not read"});
      f.warnings.push_back(
          {WarningCode::MaskedArgument,
           Count(*f.endByte - end, "byte", "bytes") + " after the " +
               (n == 0 ? std::string("command letter of ") : std::string("arguments of ")) +
               Quoted(Name(rule)) + " are ignored: " + Quoted(p.Bytes(end, *f.endByte), 20),
           end});
    }
    // Once an end byte is found at or after end, the arguments are all there, so there is nothing
    // more to check.
    return;
  }
  // A command with no arguments and no end byte has no missing arguments to report.
  if (n == 0) return;
  // A packet whose last byte is a 0x03 among the arguments lacks arguments:
  // the sign reads its end byte as one, and zeros after it.
  const std::size_t last = p.Size() - 1;
  // The search from end cannot see a 0x03 that lies inside the argument range. This catches the
  // case where that 0x03 is the packet's last byte. Example: n = 2 and the packet ends with 03 at
  // kArgumentsAt, so last < end and the sign takes 03 as the first argument.
  const bool endByteEaten = last >= kArgumentsAt && last < end && p.At(last) == 0x03;
  // The arguments are complete but no end byte follows, and that case gets no warning here.
  if (!endByteEaten && p.Size() >= end) return;  // the arguments are there, the end byte is not
  // The eaten 0x03 is still where the packet ends, so it is reported as the end byte.
  if (endByteEaten) f.endByte = last;
  const std::string needs =
      Quoted(Name(rule)) + " needs " + Count(n, "argument byte", "argument bytes");
  // The warning points at the eaten 0x03, or at Size(), the first argument byte the packet lacks.
  f.warnings.push_back(
      {WarningCode::MaskedArgument,
       endByteEaten
           ? needs + " before the end byte: the sign takes the end byte 03 as an argument" +
                 (p.Size() < end ? " and reads zero bytes after it" : "")
           : needs + ": the packet ends too early, and the sign reads zero bytes in "
                     "their place",
       endByteEaten ? last : p.Size()});
}

void Brightness(const PacketView& p, Findings& f) {
  const uint8_t s = p.At(kArgumentsAt), c = p.At(kArgumentsAt + 1);
  // Both pieces are pushed even when the packet lacks the bytes; ArgumentPiece then shows the
  // values the sign reads.
  const int32_t status = packets::BrightnessStatusOf(s), count = packets::BrightnessCountOf(c);
  f.pieces.push_back(
      ArgumentPiece(p, kArgumentsAt, status, "brightness status " + std::to_string(status)));
  f.pieces.push_back(
      ArgumentPiece(p, kArgumentsAt + 1, count, "brightness count " + std::to_string(count)));
  // The warning is raised only when masking changes the value: any bit above the lowest one set
  // for status, or the top bit set for count.
  if (s > 1)
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "\"$B\" status byte " + Hex2(s) +
                              " counts only by its lowest bit: brightness status " +
                              std::to_string(status),
                          kArgumentsAt});
  if (c > 0x7F)
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "\"$B\" count byte " + Hex2(c) +
                              " counts only by its low 7 bits: " + std::to_string(count),
                          kArgumentsAt + 1});
}

void Flashing(const PacketView& p, Findings& f) {
  const uint8_t a4 = p.At(kArgumentsAt), a5 = p.At(kArgumentsAt + 1);
  const int32_t period = packets::FlashPeriodOf(a4), percent = packets::FlashPercentOf(a5);
  // The on and off tick counts come from both bytes together, so they are shown on the percentage
  // piece.
  const packets::FlashLengths flash = packets::FlashLengthsOf(a4, a5);
  f.pieces.push_back(
      ArgumentPiece(p, kArgumentsAt, period, "flash period " + std::to_string(period) + " ticks"));
  f.pieces.push_back(ArgumentPiece(p, kArgumentsAt + 1, percent,
                                   "percentage on " + std::to_string(percent) + " %: on " +
                                       std::to_string(flash.on) + " ticks, off " +
                                       std::to_string(flash.off) +
                                       " ticks, from the next start of the display"));
  if (a4 > 0x7F)
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "\"$G\" period byte " + Hex2(a4) + " counts only by its low 7 bits: " +
                              std::to_string(period) + " ticks",
                          kArgumentsAt});
  if (a5 > 0x7F)
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "\"$G\" percentage byte " + Hex2(a5) +
                              " counts only by its low 7 bits: " + std::to_string(percent) + " %",
                          kArgumentsAt + 1});
  // The masked percentage can reach 127, and above 100 the on time exceeds the period.
  if (percent > 100)
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "\"$G\" percentage " + std::to_string(percent) +
                              " is above 100 %: the flash is on for " + std::to_string(flash.on) +
                              " ticks, longer than the period, and off for " +
                              std::to_string(flash.off) + " ticks (wrapped modulo 256)",
                          kArgumentsAt + 1});
}

void WriteVariable(const PacketView& p, Findings& f) {
  const uint8_t a4 = p.At(kArgumentsAt);
  const int n = packets::VariableNumberOf(a4);
  const std::size_t valueAt = kArgumentsAt + 1;
  // The length is counted over the sign's kept copy, so bytes past the packet are read as the sign
  // reads them and the count stops at kKeptBytes.
  const std::size_t count = packets::ValueLength(p.Copy() + valueAt, packets::kKeptBytes - valueAt);
  const bool exists = n < packets::kVariableCount;
  f.pieces.push_back(ArgumentPiece(
      p, kArgumentsAt, n,
      "variable " + std::to_string(n) + (exists ? "" : ", which does not exist: nothing changes")));

  // The value ends at its first 0x03, the end byte, or after 15 bytes; the
  // end byte is then the next 0x03.
  const std::size_t valueEnd = valueAt + count;
  // A value shorter than the most bytes stopped at its end byte, which is then valueEnd. A value
  // of full length may be followed by more bytes, so the end byte is searched from there.
  f.endByte = count < packets::kMostValueBytes ? std::optional(valueEnd) : p.FindEndByte(valueEnd);
  // shownEnd is clamped to the packet, so the piece covers only bytes that were sent, while count
  // keeps the length the sign reads.
  const std::size_t shownEnd = std::min(valueEnd, p.Size());
  Piece value{PieceKind::Argument, valueAt, shownEnd > valueAt ? shownEnd - valueAt : 0,
              ShownBytes(p.Bytes(valueAt, shownEnd)),
              "value of " + Count(count, "byte", "bytes") + (exists ? "" : ", not stored")};
  value.letter = 'Z';
  value.value = static_cast<int>(count);
  f.pieces.push_back(value);

  // This branch is taken when there is no variable number: its byte was not sent, or it is a lone
  // final 0x03. The masked number, empty value and end byte then override what was found above.
  if (!p.Kept(kArgumentsAt) || (a4 == 0x03 && p.Size() == kArgumentsAt + 1)) {
    f.warnings.push_back({WarningCode::MaskedArgument,
                          std::string("\"$Z\" has no variable number: the sign reads ") +
                              (a4 == 0x03 ? "the end byte 03 as variable 3" : "00 as variable 0") +
                              " and empties it",
                          kArgumentsAt});
    // The 0x03 taken as the variable number is also where the packet ends.
    if (a4 == 0x03) f.endByte = kArgumentsAt;
    return;
  }
  // The two cases are exclusive: a missing variable is reported instead of the masking. A byte
  // outside '0'-'9' whose number exists, such as 'A', is named with the variable it maps to.
  if (!exists)
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "\"$Z" + ShownByte(a4) + "\" writes variable " + std::to_string(n) +
                              ", which does not exist (only 0 to 9): the command changes nothing",
                          kArgumentsAt});
  else if (a4 < '0' || a4 > '9')
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "\"$Z\" variable byte " + Hex2(a4) +
                              " counts only by its low four bits: variable " + std::to_string(n),
                          kArgumentsAt});
  // The truncation warning needs a full-length value, and the byte after it must be sent, kept and
  // not the end byte.
  if (count == packets::kMostValueBytes && p.At(valueEnd) != 0x03 && p.Kept(valueEnd))
    f.warnings.push_back({WarningCode::MaskedArgument,
                          "the value of \"$Z\" is longer than 15 bytes: the variable keeps " +
                              Quoted(p.Bytes(valueAt, valueEnd)) + " and the rest is ignored",
                          valueEnd});
  // Bytes between a full-length value and the later end byte are not read.
  if (f.endByte && *f.endByte > valueEnd)
    f.pieces.push_back({PieceKind::Ignored, valueEnd, *f.endByte - valueEnd,
                        ShownBytes(p.Bytes(valueEnd, *f.endByte), 40), "not read"});
}

}  // namespace

void ExplainCommand(const PacketView& p, const packets::CommandRule& rule, Findings& f) {
  // Four letters get a fixed note added to the rule's status text; the others keep it unchanged.
  std::string meaning = rule.status;
  switch (rule.letter) {
    case '0': meaning += ": the current text becomes empty; variables and moving text stay"; break;
    case 'A': meaning += ": the clear mode, from the next start of the display"; break;
    case 'R': meaning += ": every parameter back to its default"; break;
    case 'S': meaning += ": nothing more, the clock is the computer's"; break;
    default: break;
  }
  // The command piece spans two bytes from kPayloadAt, matching the two characters of Name.
  Piece command{PieceKind::Command, packets::kPayloadAt, 2, Name(rule), meaning};
  command.letter = rule.letter;
  f.pieces.push_back(command);

  // 'A', 'B' and 'G' add their argument pieces and then fall through to FixedArguments for the end
  // byte and the warnings about length. 'Z' and 'S' find their own end byte and return before it.
  switch (rule.letter) {
    case 'A': {
      const uint8_t c = p.At(kArgumentsAt);
      f.pieces.push_back(
          ArgumentPiece(p, kArgumentsAt, c,
                        "clear mode " + std::to_string(c) +
                            (c == 76 ? " (\"L\"): the display is cleared after every packet"
                                     : ": the display is not cleared between packets")));
      break;
    }
    case 'B': Brightness(p, f); break;
    case 'G': Flashing(p, f); break;
    case 'Z': WriteVariable(p, f); return;
    case 'S': {
      f.endByte = p.FindEndByte(kArgumentsAt);
      // Without an end byte, the ignored span runs to the end of the packet or of the kept bytes,
      // whichever comes first.
      const std::size_t end = f.endByte.value_or(std::min(p.Size(), packets::kKeptBytes));
      if (end > kArgumentsAt)
        f.pieces.push_back({PieceKind::Ignored, kArgumentsAt, end - kArgumentsAt,
                            ShownBytes(p.Bytes(kArgumentsAt, end), 40), "not looked at"});
      return;
    }
    default: break;
  }
  FixedArguments(p, rule, f);
}

}  // namespace explain::detail
