/*
 * Turns a text into a packet for the sign, or into a refusal saying why it is not sent. The text
 * is encoded in Windows-1250, and each check returns at once with its own message; a text that
 * passes them all is built into a packet with the address byte.
 */
#include "OutgoingText.h"

#include "CodePage1250.h"

OutgoingPacket PrepareTextPacket(std::u32string_view text, uint8_t address) {
  OutgoingPacket result;
  const Cp1250Text encoded = EncodeCp1250(text);
  if (encoded.unencodableAt) {
    result.refusal = "Not sent: the character " + NameCharacter(text[*encoded.unencodableAt]) +
                     " is not in the code page Windows-1250";
    return result;
  }
  // Checked after the encoding, so a text holding both an unencodable character and U+0000 is
  // refused for the character.
  if (text.find(U'\0') != std::u32string_view::npos) {
    result.refusal = "Not sent: the text holds the character U+0000, which would end it early";
    return result;
  }
  if (encoded.bytes.size() > kMaxPayload) {
    result.refusal = "Not sent: the text is " + std::to_string(encoded.bytes.size()) +
                     " bytes long, a packet holds at most " + std::to_string(kMaxPayload);
    return result;
  }
  result.bytes = BuildPacket(encoded.bytes, address);
  return result;
}
