#include "results/RegionalSettings.h"

#include <cctype>
#include <charconv>
#include <ctime>
#include <locale>
#include <sstream>

namespace {

// The environment's locale through the C++ library, which reads the C library's locale
// data; an unknown or missing locale name falls back to "C".
std::locale EnvironmentLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

class TCLibraryRegionalSettings final : public TRegionalSettings {
 public:
  TCLibraryRegionalSettings() : locale_(EnvironmentLocale()) {}

  std::string DecimalSeparator() const override {
    return std::string(1, std::use_facet<std::numpunct<char>>(locale_).decimal_point());
  }

  // The locale's own time of day 13:45:56 shows its separator after the hour's digits.
  std::string TimeSeparator() const override {
    std::tm time{};
    time.tm_hour = 13;
    time.tm_min = 45;
    time.tm_sec = 56;
    const std::string text = Put(time, "%X");
    const std::size_t start = text.find_first_not_of("0123456789", text.find_first_of("0123456789"));
    if (start == std::string::npos) return ":";
    const std::size_t end = text.find_first_of("0123456789", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  std::string ShortMonthName(int month) const override {
    std::tm time{};
    time.tm_mon = month - 1;
    time.tm_mday = 1;
    return Put(time, "%b");
  }

  int CompareText(const std::string& a, const std::string& b) const override {
    const std::wstring wa = Folded(a), wb = Folded(b);
    return std::use_facet<std::collate<wchar_t>>(locale_).compare(wa.data(), wa.data() + wa.size(),
                                                                   wb.data(), wb.data() + wb.size());
  }

 private:
  std::string Put(const std::tm& time, const char* format) const {
    std::ostringstream out;
    out.imbue(locale_);
    const std::string pattern = format;
    std::use_facet<std::time_put<char>>(locale_).put(out, out, ' ', &time, pattern.data(),
                                                      pattern.data() + pattern.size());
    return out.str();
  }

  // The text decoded with the locale's character set and in lower case; bytes that do
  // not decode stand for themselves.
  std::wstring Folded(const std::string& text) const {
    using TCodecvt = std::codecvt<wchar_t, char, std::mbstate_t>;
    const TCodecvt& codecvt = std::use_facet<TCodecvt>(locale_);
    std::wstring wide(text.size(), L'\0');
    std::mbstate_t state{};
    const char* from = text.data();
    wchar_t* to = wide.data();
    const char* const fromEnd = text.data() + text.size();
    while (from < fromEnd) {
      const char* fromNext = from;
      wchar_t* toNext = to;
      const auto result = codecvt.in(state, from, fromEnd, fromNext, to, wide.data() + wide.size(), toNext);
      to = toNext;
      from = fromNext;
      if (result == std::codecvt_base::ok || from == fromEnd) break;
      *to++ = static_cast<wchar_t>(static_cast<unsigned char>(*from++));
      state = std::mbstate_t{};
    }
    wide.resize(static_cast<std::size_t>(to - wide.data()));
    std::use_facet<std::ctype<wchar_t>>(locale_).tolower(wide.data(), wide.data() + wide.size());
    return wide;
  }

  std::locale locale_;
};

void AppendNumber(std::string& text, int value, int digits) {
  std::string number = std::to_string(value);
  if (static_cast<int>(number.size()) < digits) text.append(digits - number.size(), '0');
  text += number;
}

}  // namespace

const TRegionalSettings& UserRegionalSettings() {
  static const TCLibraryRegionalSettings settings;
  return settings;
}

// ---- Formatting ----

std::string FormatFixed(const TRegionalSettings& settings, double value, int decimals, int width) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, settings.DecimalSeparator());
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string FormatDateTime(const TRegionalSettings& settings, const std::string& format,
                           const TLocalTime& time) {
  std::string text;
  std::size_t i = 0;
  const auto token = [&](const char* name) {
    const std::size_t n = std::char_traits<char>::length(name);
    if (format.size() - i < n) return false;
    for (std::size_t k = 0; k < n; ++k)
      if (std::tolower(static_cast<unsigned char>(format[i + k])) != name[k]) return false;
    i += n;
    return true;
  };
  while (i < format.size()) {
    if (token("yyyy")) AppendNumber(text, time.Year, 4);
    else if (token("mmm")) text += settings.ShortMonthName(time.Month);
    else if (token("dd")) AppendNumber(text, time.Day, 2);
    else if (token("d")) AppendNumber(text, time.Day, 1);
    else if (token("hh")) AppendNumber(text, time.Hour, 2);
    else if (token("nn")) AppendNumber(text, time.Minute, 2);
    else if (token("ss")) AppendNumber(text, time.Second, 2);
    else if (token(":")) text += settings.TimeSeparator();
    else text += format[i++];
  }
  return text;
}
