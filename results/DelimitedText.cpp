/*
 * Turns text into lines, lines into fields and number texts into integers, and joins lines and
 * fields again. SplitTextLines and TLineSplitter follow the same rules for line ends; the splitter
 * also carries an unfinished line and a CR at the end of a piece over to the next call.
 */
#include "results/DelimitedText.h"

#include <limits>

namespace {

constexpr char Delimiter = ';';
constexpr char Quote = '"';

// Codes 1 to 32: the control characters and the blank.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::int32_t StrToInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The magnitude is checked without its sign: up to 2147483648 after a minus, one less otherwise.
  // The first does not fit in 32 bits, hence the 64-bit type.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  const std::size_t firstDigit = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping here leaves i on a digit, so the test for the end of the text below refuses the
    // number; it also keeps value far from overflowing 64 bits.
    if (value > limit) break;
  }
  if (i == firstDigit || i != text.size())
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<std::int32_t>(negative ? -value : value);
}

// ---- Lines ----

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    // A line end at the very end puts start at or past the size, so "a\r\n" gives one line, while
    // "a\n\nb" gives three with an empty one between.
    start = end + 1;
  }
  return lines;
}

void TLineSplitter::Add(std::string_view piece) {
  std::size_t start = 0;
  // A CR LF pair may be split between two pieces: the LF that opens this piece then belongs to the
  // line already handed over. An empty piece leaves the flag set.
  if (afterCarriageReturn_ && !piece.empty()) {
    afterCarriageReturn_ = false;
    if (piece[0] == '\n') start = 1;
  }
  while (start < piece.size()) {
    // A plain loop: find_first_of searches the set anew at every character.
    std::size_t end = start;
    while (end < piece.size() && piece[end] != '\r' && piece[end] != '\n') ++end;
    if (end == piece.size()) {
      line_.append(piece.substr(start));
      return;
    }
    line_.append(piece.substr(start, end - start));
    take_(line_);
    // The callback may have moved from line_, so clear() brings it back to a known state.
    line_.clear();
    start = end + 1;
    if (piece[end] == '\r') {
      if (start == piece.size()) afterCarriageReturn_ = true;
      else if (piece[start] == '\n') ++start;
    }
  }
}

void TLineSplitter::Finish() {
  if (!line_.empty()) take_(line_);
  line_.clear();
  afterCarriageReturn_ = false;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// ---- Fields ----

std::vector<std::string> SplitDelimitedText(const std::string& line) {
  // Reading stops at a NUL, as it does at the end of the line.
  const std::string_view text(line.c_str());
  std::vector<std::string> fields;
  std::size_t p = 0;
  const auto skipBlanks = [&] {
    while (p < text.size() && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    std::string field;
    if (text[p] == Quote) {
      // A doubled quote stands for one: "a""b" in quotes reads as a"b, and blanks and ';' inside
      // are kept.
      for (++p; p < text.size(); ++p) {
        if (text[p] != Quote) {
          field += text[p];
        } else if (p + 1 < text.size() && text[p + 1] == Quote) {
          field += Quote;
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      const std::size_t start = p;
      while (p < text.size() && !IsBlank(text[p]) && text[p] != Delimiter) ++p;
      field.assign(text.substr(start, p - start));
    }
    fields.push_back(std::move(field));
    skipBlanks();
    // The ';' is optional after a blank: "a b" gives two fields, as "a;b" does.
    if (p < text.size() && text[p] == Delimiter) {
      // The loop ends after a last ';', so the empty field behind it is added here: "a;" gives "a"
      // and an empty one.
      if (p + 1 == text.size()) fields.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return fields;
}

std::string JoinDelimitedText(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += Delimiter;
    const std::string& field = fields[i];
    bool quoted = false;
    for (char c : field) quoted = quoted || IsBlank(c) || c == Quote || c == Delimiter;
    if (!quoted) {
      text += field;
      continue;
    }
    text += Quote;
    for (char c : field) {
      if (c == Quote) text += Quote;
      text += c;
    }
    text += Quote;
  }
  return text;
}
