// The text forms of the results file: line splitting, the delimited-field reader and
// writer, and the integer conversion.
#include <gtest/gtest.h>

#include "results/DelimitedText.h"

namespace {

using TFields = std::vector<std::string>;

// Line is a std::string and not a char pointer, so that a case can carry a NUL inside the text.
struct TSplitCase {
  const char* Title;
  std::string Line;
  TFields Fields;
};

// gtest finds this by argument-dependent lookup and uses it to show the parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const TSplitCase& c, std::ostream* os) { *os << c.Title; }

class SplitDelimitedTextCases : public testing::TestWithParam<TSplitCase> {};

TEST_P(SplitDelimitedTextCases, GivesTheFields) {
  // Comparing whole vectors checks the number of fields too, which tells a trailing empty field
  // from none.
  EXPECT_EQ(SplitDelimitedText(GetParam().Line), GetParam().Fields) << GetParam().Title;
}

// The end of the line is the delicate part: "a;b;" has a third, empty field, but "a;b; " has only
// two. An unquoted blank separates just as ';' does, so "Fast Test;1;2" gives four fields. The NUL
// case passes its length, 7, because a plain literal would stop at the NUL before the splitter saw
// it.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitDelimitedTextCases,
    testing::Values(
        TSplitCase{"plain fields", "a;b;c", {"a", "b", "c"}},
        TSplitCase{"empty line", "", {}},
        TSplitCase{"only blanks and control characters", " \t\x01 ", {}},
        TSplitCase{"leading control characters skipped", "\t\x01  a;b", {"a", "b"}},
        TSplitCase{"quoted field keeps blanks and ';'", "\"x y;z\";b", {"x y;z", "b"}},
        TSplitCase{"doubled quote stands for one", "\"say \"\"hi\"\"\";b", {"say \"hi\"", "b"}},
        TSplitCase{"quoted empty field", "\"\";b", {"", "b"}},
        TSplitCase{"unterminated quote takes the rest", "a;\"open;rest \"\"x", {"a", "open;rest \"x"}},
        TSplitCase{"trailing ';' adds an empty field", "a;b;", {"a", "b", ""}},
        TSplitCase{"';' then blanks at the end adds nothing", "a;b; ", {"a", "b"}},
        TSplitCase{"unquoted blank ends a field", "Fast Test;1;2", {"Fast", "Test", "1", "2"}},
        TSplitCase{"blanks around ';' skipped", "a ;  b", {"a", "b"}},
        TSplitCase{"leading ';' gives an empty first field", ";a", {"", "a"}},
        TSplitCase{"empty field between two ';'", "a;;b", {"a", "", "b"}},
        TSplitCase{"text after a closing quote starts a field", "\"ab\"cd;e", {"ab", "cd", "e"}},
        TSplitCase{"NUL ends the line", std::string("a;b\0c;d", 7), {"a", "b"}},
        TSplitCase{"bytes above 127 unchanged", "\xe9t\xc3\xa9;x", {"\xe9t\xc3\xa9", "x"}}));

// Has no title, since the expected line already tells the cases apart.
struct TJoinCase {
  TFields Fields;
  std::string Line;
};

// The line, escaped as gtest prints strings.
void PrintTo(const TJoinCase& c, std::ostream* os) { *os << testing::PrintToString(c.Line); }

class JoinDelimitedTextCases : public testing::TestWithParam<TJoinCase> {};

TEST_P(JoinDelimitedTextCases, QuotesWhereNeeded) {
  EXPECT_EQ(JoinDelimitedText(GetParam().Fields), GetParam().Line);
}

// A blank, a ';', a quote or a control character such as \x01 brings quotes, and an inner quote is
// doubled. \x7f and higher bytes stay bare. An empty field is written as nothing, so {"a", ""}
// becomes "a;", which the splitter reads back as two fields.
INSTANTIATE_TEST_SUITE_P(
    Rules, JoinDelimitedTextCases,
    testing::Values(TJoinCase{{"abc", "glibc-2.36", "12"}, "abc;glibc-2.36;12"},
                    TJoinCase{{"a b"}, "\"a b\""},
                    TJoinCase{{"a;b"}, "\"a;b\""},
                    TJoinCase{{"a\"b"}, "\"a\"\"b\""},
                    TJoinCase{{"\x01x"}, "\"\x01x\""},
                    TJoinCase{{"\x7f\xe9"}, "\x7f\xe9"},
                    TJoinCase{{"x", "", "y"}, "x;;y"},
                    TJoinCase{{"a", ""}, "a;"}));

// Covers a doubled quote, an inner ';' and the blank in the time together, since writer and reader
// must agree on all three.
TEST(DelimitedText, QuotedFieldsReadBackAsWritten) {
  const TFields fields = {"Say \"hi\"", "mm;x", "12", "0", "20260102 03:04:05.006"};
  EXPECT_EQ(SplitDelimitedText(JoinDelimitedText(fields)), fields);
}

struct TLinesCase {
  std::string Text;
  TFields Lines;
};

// Printed escaped, because the cases differ mainly in CR and LF, which would otherwise break up
// the test output.
void PrintTo(const TLinesCase& c, std::ostream* os) { *os << testing::PrintToString(c.Text); }

class SplitTextLinesCases : public testing::TestWithParam<TLinesCase> {};

TEST_P(SplitTextLinesCases, EndsLinesAtCrLfOrBoth) {
  EXPECT_EQ(SplitTextLines(GetParam().Text), GetParam().Lines);
}

// The same lines from the text in pieces, cut at every place (a CR LF cut in two
// included), and one character a piece.
TEST_P(SplitTextLinesCases, PiecesGiveTheSameLines) {
  const std::string& text = GetParam().Text;
  // Builds a new splitter for each call, so no state passes from one way of cutting to the next.
  // The callback copies the line it is lent.
  const auto linesOf = [](const std::vector<std::string_view>& pieces) {
    TFields lines;
    TLineSplitter splitter([&](std::string& line) { lines.push_back(line); });
    for (std::string_view piece : pieces) splitter.Add(piece);
    // In "a\nb" no line end follows the b, so only this call can tell the splitter that the last
    // line is complete.
    splitter.Finish();
    return lines;
  };
  const std::string_view all(text);
  // The cut runs up to and including the size, so an empty first or last piece is tried too. For
  // "\r\n" the cut at 1 puts CR and LF in different pieces, which must still give one line, not
  // two.
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(linesOf({all.substr(0, cut), all.substr(cut)}), GetParam().Lines) << "cut at " << cut;
  // For the empty text this list stays empty, and finishing without any piece must give no line.
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size(); ++i) characters.push_back(all.substr(i, 1));
  EXPECT_EQ(linesOf(characters), GetParam().Lines);
}

// CR LF is one end, but LF CR is two: "a\n\rb" has an empty line in the middle. "\r\r\n\n" reads
// as CR, CR LF, LF and gives three empty lines. An end of line closes a line and does not open
// another, so "a\rb\r" has two.
INSTANTIATE_TEST_SUITE_P(Rules, SplitTextLinesCases,
                         testing::Values(TLinesCase{"a\r\nb\r\n", {"a", "b"}},
                                         TLinesCase{"a\nb", {"a", "b"}},
                                         TLinesCase{"a\rb\r", {"a", "b"}},
                                         TLinesCase{"a\r\n\r\nb", {"a", "", "b"}},
                                         TLinesCase{"a\n\rb", {"a", "", "b"}},
                                         TLinesCase{"\r\n", {""}}, TLinesCase{"\r\r\n\n", {"", "", ""}},
                                         TLinesCase{"ab\r\ncd\ref", {"ab", "cd", "ef"}},
                                         TLinesCase{"", {}}));

// The line end follows each line instead of standing between lines, so the last one has it too and
// an empty list gives empty text.
TEST(DelimitedText, JoinTextLinesEndsEveryLineWithCrLf) {
  EXPECT_EQ(JoinTextLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinTextLines({}), "");
}

struct TIntCase {
  std::string Text;
  std::int32_t Value;
};

void PrintTo(const TIntCase& c, std::ostream* os) { *os << testing::PrintToString(c.Text); }

class StrToIntValid : public testing::TestWithParam<TIntCase> {};

TEST_P(StrToIntValid, Converts) { EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value); }

// Leading blanks and either sign are accepted. The lowest value is written as a subtraction
// because 2147483648 does not fit an int literal and the minus would apply only afterwards.
INSTANTIATE_TEST_SUITE_P(Values, StrToIntValid,
                         testing::Values(TIntCase{"0", 0}, TIntCase{"123", 123}, TIntCase{"-5", -5},
                                         TIntCase{"+7", 7}, TIntCase{"  42", 42}, TIntCase{"007", 7},
                                         TIntCase{"2147483647", 2147483647},
                                         TIntCase{"-2147483648", -2147483647 - 1}));

class StrToIntInvalid : public testing::TestWithParam<std::string> {};

TEST_P(StrToIntInvalid, RaisesTheConversionError) {
  try {
    StrToInt(GetParam());
    // Without this a conversion that wrongly succeeds would let the test pass. An exception of
    // another type is not caught here, and gtest reports it as a failure.
    FAIL() << "no error for '" << GetParam() << "'";
  } catch (const EConvertError& e) {
    // The message repeats the text unchanged, blanks included, as in '1 '.
    EXPECT_EQ(std::string(e.what()), "'" + GetParam() + "' is not a valid integer value");
  }
}

// A trailing blank is refused although leading ones are allowed. 2147483648 and -2147483649 are
// one past each end of the 32-bit range, and the last value overflows 64 bits as well, so a wider
// intermediate type must not wrap round unnoticed.
INSTANTIATE_TEST_SUITE_P(Values, StrToIntInvalid,
                         testing::Values("", " ", "-", "12a", "1 ", "0x10", "--1", "1.5", "2147483648",
                                         "-2147483649", "99999999999999999999"));

}  // namespace
