#pragma once
// What a line of a sign's log is, said by whoever writes it, so a view that
// wants one sort of line (the wall page's last status under a sign) picks it
// by kind and never guesses from the text.
#include <cstdint>

enum class LogKind : std::uint8_t {
  kTimeStamp,  // "DD.MM.YYYY  HH:mm:ss -> Read String [Hex]:" before a packet
  kDump,       // a packet's bytes, "02H,FFH,41H,03H,"
  kStatus,     // what the sign did with a packet or a connection
  kWarning,    // a mistake in a packet, or a sign that cannot show everything
  kPiece,      // one piece of an explained packet
  kNote,       // anything else: settings, ports, recordings
};
