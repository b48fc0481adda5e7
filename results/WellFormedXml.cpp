/*
 * Decides whether a text is well-formed XML in UTF-8 and describes the first problem found. After
 * a pass over the characters, TChecker reads the markup once from front to back, its methods
 * sharing the position p_ and moving it past whatever they accept. A problem is thrown as EBadXml
 * from any depth and turned into a line number and reason at the entry function. Document type
 * declarations are refused, so the five predefined names are the only named references accepted.
 */
#include "results/WellFormedXml.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <vector>

namespace {

struct EBadXml {
  std::size_t At;
  std::string Reason;
};

// Length of the UTF-8 sequence at p, or 0 when it is not one.
std::size_t Utf8Length(std::string_view t, std::size_t p) {
  // The lead byte's high bits give the length: 0xC3 starts two bytes, 0xE2 three. A continuation
  // byte in lead position matches no pattern and gives 0, as does a sequence cut off by the end of
  // the text. 0xC0 and 0xC1 are refused because they could only encode ASCII in two bytes.
  const unsigned char b = static_cast<unsigned char>(t[p]);
  const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || p + n > t.size() || (n == 2 && b < 0xc2)) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(t[p + i]) & 0xc0) != 0x80) return 0;
  return n;
}

// Runs over the whole text before any markup is read, so a bad byte near the end is reported ahead
// of a tag error near the start. Name relies on it when it accepts bytes from 0x80 up.
void CheckCharacters(std::string_view t) {
  for (std::size_t p = 0; p < t.size();) {
    const unsigned char b = static_cast<unsigned char>(t[p]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') throw EBadXml{p, "a control character"};
    const std::size_t n = Utf8Length(t, p);
    if (n == 0) throw EBadXml{p, "a byte that is not UTF-8"};
    p += n;
  }
}

class TChecker {
 public:
  explicit TChecker(std::string_view text) : t_(text) {}

  void Document() {
    CheckCharacters(t_);
    Misc();
    // Misc stops at the first thing that is not a blank, comment or instruction. Element counts on
    // finding an opening tag there.
    if (!At("<") || At("</")) throw EBadXml{p_, "no root element"};
    Element();
    Misc();
    if (p_ < t_.size()) throw EBadXml{p_, "text after the root element"};
  }

 private:
  // substr shortens at the end of the text, so a partial match is false, but it throws when p_ is
  // beyond the end. p_ may equal the size and must not pass it.
  bool At(std::string_view s) const { return t_.substr(p_, s.size()) == s; }
  bool Blank() const { return p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\r' || t_[p_] == '\n'); }
  void SkipBlanks() {
    while (Blank()) ++p_;
  }
  void Expect(std::string_view s, const char* what) {
    if (!At(s)) throw EBadXml{p_, std::string("expected ") + what};
    p_ += s.size();
  }
  // Up to and past end; what names the construct when end is missing.
  void SkipPast(std::string_view end, const char* what) {
    const std::size_t at = t_.find(end, p_);
    if (at == std::string_view::npos) throw EBadXml{p_, std::string("an unclosed ") + what};
    p_ = at + end.size();
  }

  // Comments, processing instructions and blanks outside the root element.
  void Misc() {
    for (;;) {
      SkipBlanks();
      if (At("<!--")) Comment();
      else if (At("<?")) SkipPast("?>", "processing instruction");
      else if (At("<!")) throw EBadXml{p_, "a document type declaration"};
      else return;
    }
  }
  void Comment() {
    const std::size_t start = p_ + 4;
    SkipPast("-->", "comment");
    if (t_.substr(start, p_ - 3 - start).find("--") != std::string_view::npos) throw EBadXml{start, "\"--\" in a comment"};
  }

  // The result is a view into the checked text, which lets Element and Attributes keep names
  // without copying them.
  std::string_view Name() {
    const std::size_t start = p_;
    const auto nameChar = [](char c, bool first) {
      const unsigned char b = static_cast<unsigned char>(c);
      // Digits, '-' and '.' may continue a name but not start one.
      return b >= 0x80 || std::isalpha(b) || c == '_' || c == ':' || (!first && (std::isdigit(b) || c == '-' || c == '.'));
    };
    if (p_ >= t_.size() || !nameChar(t_[p_], true)) throw EBadXml{p_, "expected a name"};
    while (p_ < t_.size() && nameChar(t_[p_], false)) ++p_;
    return t_.substr(start, p_ - start);
  }

  void Reference() {
    const std::size_t start = p_++;
    const std::size_t end = t_.find(';', p_);
    // The length limit stops a lone '&' from pairing with a ';' far behind it. The longest
    // character reference needed, "#x10FFFF", has 8 characters.
    if (end == std::string_view::npos || end - p_ > 10) throw EBadXml{start, "a bare '&'"};
    const std::string_view ref = t_.substr(p_, end - p_);
    static const std::set<std::string_view> named = {"amp", "lt", "gt", "quot", "apos"};
    const bool hex = ref.size() > 2 && ref[0] == '#' && (ref[1] == 'x');
    // For "&#x41;" ref is "#x41" and digits "41"; for "&#65;" digits is "65". A bare "#" leaves
    // digits empty, and "#x" is tried as decimal and fails, so both end as unknown references.
    const std::string_view digits = hex ? ref.substr(2) : ref.size() > 1 && ref[0] == '#' ? ref.substr(1) : "";
    const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
      return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (!numeric && named.count(ref) == 0) throw EBadXml{start, "an unknown reference"};
    p_ = end + 1;
  }

  void Attributes() {
    std::set<std::string_view> seen;
    for (;;) {
      // Noted before the blanks are skipped, so a="1"b="2" is refused while a tag may still close
      // directly after a value.
      const bool blank = Blank();
      SkipBlanks();
      if (p_ >= t_.size()) throw EBadXml{p_, "the document ends inside a tag"};
      // The end of the tag is left unread, because Element must see which of the two it is.
      if (At(">") || At("/>")) return;
      if (!blank) throw EBadXml{p_, "expected a blank before an attribute"};
      const std::string_view name = Name();
      if (!seen.insert(name).second) throw EBadXml{p_, "an attribute given twice"};
      SkipBlanks();
      Expect("=", "'=' after an attribute name");
      SkipBlanks();
      if (p_ >= t_.size() || (t_[p_] != '"' && t_[p_] != '\'')) throw EBadXml{p_, "an unquoted attribute value"};
      const char quote = t_[p_++];
      while (p_ < t_.size() && t_[p_] != quote) {
        if (t_[p_] == '<') throw EBadXml{p_, "'<' in an attribute value"};
        if (t_[p_] == '&') Reference();
        else ++p_;
      }
      // The loop above also stops at the end of the text; this is where a missing closing quote is
      // reported.
      Expect(std::string_view(&quote, 1), "the end of an attribute value");
    }
  }

  // The root element and everything in it, without recursion: a deep file cannot
  // exhaust the stack.
  void Element() {
    // Names of the elements still open, innermost last. A closing tag must match the last one, and
    // the loop ends when the list is empty: after one pass for a root like <a/>.
    std::vector<std::string_view> open;
    do {
      // Longer openings are tested before the plain "<", which would match them as well.
      if (At("</")) {
        p_ += 2;
        const std::string_view name = Name();
        if (open.empty() || name != open.back()) throw EBadXml{p_, "a closing tag that does not match"};
        open.pop_back();
        SkipBlanks();
        Expect(">", "'>'");
      } else if (At("<!--")) {
        Comment();
      } else if (At("<![CDATA[")) {
        SkipPast("]]>", "CDATA section");
      } else if (At("<?")) {
        SkipPast("?>", "processing instruction");
      } else if (At("<!")) {
        throw EBadXml{p_, "a declaration inside the root element"};
      } else if (At("<")) {
        ++p_;
        const std::string_view name = Name();
        Attributes();
        if (At("/>")) {
          p_ += 2;
        } else {
          // Attributes returned at ">" or "/>", and the latter was ruled out, so this steps over
          // ">".
          ++p_;
          open.push_back(name);
        }
      } else if (p_ >= t_.size()) {
        // open has an entry here: the first pass starts at "<", and further passes happen only
        // while an element is open.
        throw EBadXml{p_, "the document ends inside <" + std::string(open.back()) + ">"};
      } else if (t_[p_] == '&') {
        Reference();
      } else if (At("]]>")) {
        throw EBadXml{p_, "\"]]>\" in text"};
      } else {
        ++p_;
      }
    } while (!open.empty());
  }

  // A view, not a copy: the text must outlive the checker.
  std::string_view t_;
  std::size_t p_ = 0;
};

}  // namespace

std::string WhyNotWellFormedXml(const std::string& text) {
  try {
    TChecker(text).Document();
    return "";
  } catch (const EBadXml& e) {
    const std::size_t at = std::min(e.At, text.size());
    return "line " + std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1) +
           ": " + e.Reason;
  }
}
