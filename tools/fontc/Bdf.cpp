/*
 * Parses BDF text into a BdfFont. ParseBdf drives a Reader over the stream, keeps the font-level
 * keywords it needs, and hands each STARTCHAR to ReadGlyph, which reads every line up to and
 * including that glyph's ENDCHAR before control returns. Reader holds the only shared state, the
 * current line's words and the line count, so each error raised through Fail names the line last
 * read. Checks that need the whole font (ENDFONT, ascent and descent, the CHARS count) run after
 * the loop, and the face name falls back to the FONT name.
 */
#include "Bdf.h"

#include <fstream>
#include <sstream>

namespace {

// Walks the source line by line and words of a line, counting lines for
// the messages.
class Reader {
public:
  Reader(std::istream& in, const std::string& source) : in_(in), source_(source) {}

  // Reads the next line that is not blank and no COMMENT; false at the end.
  bool Next() {
    std::string text;
    while (std::getline(in_, text)) {
      // Every line read is counted, blank and COMMENT lines included, so line numbers in messages
      // match the file.
      ++line_;
      // Removes a trailing carriage return, so files with CRLF line ends split into the same words
      // as LF files.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      std::istringstream words(text);
      words_.clear();
      for (std::string w; words >> w;) words_.push_back(w);
      // The raw line is kept for Rest, which needs the spacing inside values such as names.
      rest_ = text;
      if (!words_.empty() && words_[0] != "COMMENT") return true;
    }
    // No words remain at the end, so callers check the result of Next before calling Keyword or
    // Word.
    words_.clear();
    return false;
  }

  const std::string& Keyword() const { return words_[0]; }
  std::size_t WordCount() const { return words_.size(); }
  const std::string& Word(std::size_t i) const { return words_[i]; }
  // The text of the line after its keyword, without the leading blanks.
  std::string Rest() const {
    // Finds the keyword in the raw line and skips the blanks after it: "FONT   -x-y" gives "-x-y",
    // and a line holding only the keyword gives an empty string.
    const std::size_t start =
        rest_.find_first_not_of(" \t", rest_.find(words_[0]) + words_[0].size());
    return start == std::string::npos ? "" : rest_.substr(start);
  }
  int Line() const { return line_; }

  [[noreturn]] void Fail(const std::string& message) const {
    throw FontError(source_ + ":" + std::to_string(line_) + ": " + message);
  }

  // Word i as a whole decimal number.
  long Number(std::size_t i) const {
    // Index 0 is the keyword, so Number(1) is the first value; a missing word fails here instead
    // of reading past words_.
    if (i >= words_.size()) Fail(words_[0] + " is missing a number");
    const std::string& w = words_[i];
    std::size_t used = 0;
    long value = 0;
    try {
      value = std::stol(w, &used);
    } catch (const std::exception&) {
      // stol throws on text with no leading digits and on values outside long; both cases fall
      // into the failure below.
      used = 0;
    }
    // used must cover the whole word, so "12px" fails even though stol reads 12 from it.
    if (used == 0 || used != w.size()) Fail("'" + w + "' is not a number");
    return value;
  }

private:
  std::istream& in_;
  const std::string& source_;
  std::vector<std::string> words_;
  std::string rest_;
  int line_ = 0;
};

// Removes one pair of surrounding double quotes and turns each doubled quote inside into one
// quote: "a""b" gives a"b. Text not wrapped in quotes comes back unchanged.
std::string Unquote(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      out.push_back(text[i]);
      if (text[i] == '"' && text[i + 1] == '"') ++i;  // "" stands for one quote
    }
    return out;
  }
  return text;
}

// Value of one hex digit in either case, or -1 for any other character; the bitmap reader treats
// -1 as an error.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Called right after a STARTCHAR line, whose rest is the glyph name. Returns with the reader on
// ENDCHAR. BBX must come before BITMAP because the row byte count depends on its width. DWIDTH is
// checked only after the bitmap has been read.
BdfGlyph ReadGlyph(Reader& r) {
  BdfGlyph g;
  g.name = r.Rest();
  g.line = r.Line();
  bool haveBox = false, haveAdvance = false;
  for (;;) {
    if (!r.Next()) r.Fail("glyph '" + g.name + "' ends without ENDCHAR");
    const std::string& k = r.Keyword();
    if (k == "ENCODING") {
      g.encoding = r.Number(1);
    } else if (k == "DWIDTH") {
      g.advance = static_cast<int>(r.Number(1));
      haveAdvance = true;
    } else if (k == "BBX") {
      g.width = static_cast<int>(r.Number(1));
      g.height = static_cast<int>(r.Number(2));
      g.offsetX = static_cast<int>(r.Number(3));
      g.offsetY = static_cast<int>(r.Number(4));
      if (g.width < 0 || g.height < 0) r.Fail("BBX size must not be negative");
      haveBox = true;
    } else if (k == "BITMAP") {
      if (!haveBox) r.Fail("BITMAP before BBX in glyph '" + g.name + "'");
      // Row bytes round the width up to whole bytes: width 5 needs 1 byte (2 hex digits), and
      // width 9 needs 2 bytes (4 digits).
      const std::size_t bytes = (static_cast<std::size_t>(g.width) + 7) / 8;
      for (int y = 0; y < g.height; ++y) {
        if (!r.Next() || r.Keyword() == "ENDCHAR")
          r.Fail("glyph '" + g.name + "' has fewer bitmap rows than its BBX height " +
                 std::to_string(g.height));
        const std::string& hex = r.Keyword();
        // A row may have more digits than the width needs, as long as the count is even; the extra
        // bytes are stored as well.
        if (r.WordCount() != 1 || hex.size() % 2 != 0 || hex.size() < 2 * bytes)
          r.Fail("bitmap row '" + hex + "' needs " + std::to_string(2 * bytes) + " hex digits");
        std::vector<uint8_t> row;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
          const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
          if (hi < 0 || lo < 0) r.Fail("bitmap row '" + hex + "' is not hexadecimal");
          row.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        g.rows.push_back(std::move(row));
      }
      // After exactly height rows, the next line must be ENDCHAR. A new glyph or the font's end
      // here means ENDCHAR was left out; any other line counts as an extra row.
      if (!r.Next() || r.Keyword() == "STARTCHAR" || r.Keyword() == "ENDFONT")
        r.Fail("glyph '" + g.name + "' ends without ENDCHAR");
      if (r.Keyword() != "ENDCHAR")
        r.Fail("glyph '" + g.name + "' has more bitmap rows than its BBX height " +
               std::to_string(g.height));
      break;
    } else if (k == "ENDCHAR") {
      r.Fail("glyph '" + g.name + "' has no BITMAP");
    } else if (k == "STARTCHAR" || k == "ENDFONT") {
      r.Fail("glyph '" + g.name + "' ends without ENDCHAR");
    }
    // SWIDTH and other glyph keywords do not matter on an LED sign.
  }
  if (!haveAdvance) r.Fail("glyph '" + g.name + "' has no DWIDTH");
  return g;
}

}  // namespace

// Only STARTFONT is required on the first line that is neither blank nor a comment. Font-level
// keywords not handled below are skipped.
BdfFont ParseBdf(std::istream& in, const std::string& source) {
  Reader r(in, source);
  BdfFont font;
  font.source = source;
  if (!r.Next() || r.Keyword() != "STARTFONT") r.Fail("not a BDF font: STARTFONT missing");

  std::string fontName;
  bool haveAscent = false, haveDescent = false, ended = false;
  // -1 remains when CHARS is absent and can never equal a glyph count, so the count check below
  // also makes CHARS required.
  long declaredGlyphs = -1;
  while (r.Next()) {
    const std::string& k = r.Keyword();
    if (k == "FONT") {
      fontName = r.Rest();
    } else if (k == "FONT_ASCENT") {
      font.ascent = static_cast<int>(r.Number(1));
      haveAscent = true;
    } else if (k == "FONT_DESCENT") {
      font.descent = static_cast<int>(r.Number(1));
      haveDescent = true;
    } else if (k == "FACE_NAME") {
      font.faceName = Unquote(r.Rest());
    } else if (k == "CHARS") {
      declaredGlyphs = r.Number(1);
    } else if (k == "STARTCHAR") {
      font.glyphs.push_back(ReadGlyph(r));
    } else if (k == "ENDFONT") {
      ended = true;
      break;
    }
  }
  // These failures carry the last line read, which is ENDFONT or the file's final line.
  if (!ended) r.Fail("ENDFONT missing");
  if (!haveAscent || !haveDescent) r.Fail("FONT_ASCENT and FONT_DESCENT properties are needed");
  if (font.ascent < 0 || font.descent < 0)
    r.Fail("FONT_ASCENT and FONT_DESCENT must not be negative");
  if (declaredGlyphs != static_cast<long>(font.glyphs.size()))
    r.Fail("CHARS says " + std::to_string(declaredGlyphs) + " glyphs, the font has " +
           std::to_string(font.glyphs.size()));
  if (font.faceName.empty()) font.faceName = fontName;
  return font;
}

BdfFont ReadBdfFile(const std::string& path) {
  // Opened in binary mode; Reader strips the carriage returns itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FontError(path + ": cannot be opened");
  return ParseBdf(in, path);
}
