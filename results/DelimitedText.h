// Text forms of the results file: lines, ";"-delimited fields with double-quote
// quoting, and the integer conversion of its number fields.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

// A text that is not a number: "'<text>' is not a valid integer value".
class EConvertError : public EQuillbarError {
 public:
  using EQuillbarError::EQuillbarError;
};

// Signed 32-bit decimal: leading blanks, an optional sign, digits and nothing after them.
std::int32_t StrToInt(const std::string& text);

// ---- Lines ----

// A line ends at CR, LF or the pair CR LF; a last line without an end still counts.
std::vector<std::string> SplitTextLines(const std::string& text);
// Every line followed by CR LF, the last one included.
std::string JoinTextLines(const std::vector<std::string>& lines);

// The lines of a text that comes in pieces, by the rules of SplitTextLines: each whole
// line goes to the callback as soon as its end has come (which may move from it).
class TLineSplitter {
 public:
  explicit TLineSplitter(std::function<void(std::string&)> take) : take_(std::move(take)) {}
  void Add(std::string_view piece);
  // The text has ended: a last line without an end is a line too.
  void Finish();

 private:
  std::function<void(std::string&)> take_;
  std::string line_;
  bool afterCarriageReturn_ = false;  // a LF right after it ends no further line
};

// ---- Fields ----

// Reads a line from left to right: characters with codes 1 to 32 are skipped before and
// after fields; a field opened by '"' runs to the next single '"' ("" stands for one,
// an unclosed quote takes the rest); any other field ends at ';' or at a character with
// code 0 to 32; a ';' that ends the line adds an empty field; an empty line has none.
// A NUL character ends the line.
std::vector<std::string> SplitDelimitedText(const std::string& line);

// Joins with ';'; a field holding a character with code 1 to 32, '"' or ';' is written
// in double quotes with its quotes doubled, any other field unchanged.
std::string JoinDelimitedText(const std::vector<std::string>& fields);
