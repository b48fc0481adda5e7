#include "results/RegionalSettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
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
  TCLibraryRegionalSettings() : locale_(EnvironmentLocale()) {
    // A character set of one byte per character decodes through a table of its 256 bytes.
    using TCodecvt = std::codecvt<wchar_t, char, std::mbstate_t>;
    singleByte_ = std::use_facet<TCodecvt>(locale_).max_length() == 1;
    if (singleByte_)
      for (int b = 0; b < 256; ++b) {
        const std::wstring wide = DecodeWithLocale(std::string(1, static_cast<char>(b)));
        byteTable_[static_cast<std::size_t>(b)] = wide.size() == 1 ? wide[0] : static_cast<wchar_t>(b);
      }
  }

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
  // not decode stand for themselves. Linear in the length whatever the bytes are.
  std::wstring Folded(const std::string& text) const {
    std::wstring wide;
    if (singleByte_) {
      wide.resize(text.size());
      for (std::size_t i = 0; i < text.size(); ++i) wide[i] = byteTable_[static_cast<unsigned char>(text[i])];
    } else {
      wide = UsesUtf8() ? DecodeUtf8(text) : DecodeWithLocale(text);
    }
    std::use_facet<std::ctype<wchar_t>>(locale_).tolower(wide.data(), wide.data() + wide.size());
    return wide;
  }

  // Whether the locale's character set is UTF-8, as two sample characters show.
  bool UsesUtf8() const {
    static const bool utf8 = DecodeWithLocale("\xc3\xa9\xe2\x82\xac") == L"\u00e9\u20ac";
    return utf8;
  }

  // The library's conversion looks at everything it is given again after each byte
  // that does not decode, so it gets a short window at a time.
  std::wstring DecodeWithLocale(const std::string& text) const {
    using TCodecvt = std::codecvt<wchar_t, char, std::mbstate_t>;
    const TCodecvt& codecvt = std::use_facet<TCodecvt>(locale_);
    constexpr std::size_t Window = 64;  // more than the longest character
    std::wstring wide;
    wide.reserve(text.size());
    wchar_t buffer[Window];
    std::mbstate_t state{};
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    while (from < end) {
      const char* const windowEnd = from + std::min<std::size_t>(Window, static_cast<std::size_t>(end - from));
      const char* next = from;
      wchar_t* to = buffer;
      codecvt.in(state, from, windowEnd, next, buffer, buffer + Window, to);
      wide.append(buffer, to);
      if (next == from) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*from++)));
        state = std::mbstate_t{};
      } else {
        from = next;
      }
    }
    return wide;
  }

  // UTF-8 by hand: the library's conversion costs a call per byte that does not decode.
  static std::wstring DecodeUtf8(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
      const unsigned lead = byte(i);
      const int length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                                                                          : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
      std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
      bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
      for (int k = 1; valid && k < length; ++k) {
        valid = (byte(i + k) & 0xc0) == 0x80;
        code = code << 6 | (byte(i + k) & 0x3f);
      }
      // Overlong forms, surrogates and codes beyond U+10FFFF do not decode.
      valid = valid && !(length == 3 && (code < 0x800 || (code >= 0xd800 && code < 0xe000))) &&
              !(length == 4 && (code < 0x10000 || code > 0x10ffff));
      if (valid) {
        wide.push_back(static_cast<wchar_t>(code));
        i += static_cast<std::size_t>(length);
      } else {
        wide.push_back(static_cast<wchar_t>(lead));
        ++i;
      }
    }
    return wide;
  }

  std::locale locale_;
  bool singleByte_ = false;
  std::array<wchar_t, 256> byteTable_{};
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
