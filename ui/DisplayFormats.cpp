/*
 * Turns numbers and stored time stamps into text in the user's locale. The time format starts as
 * the locale's long one, loses its zone in ElapsedTimeFormat and gains milliseconds in
 * WithMilliseconds; TTimeRanDisplay prepares both forms once and applies them to each text.
 * Letters within single quotes are literal in such formats, so both functions keep track of the
 * quotes.
 */
#include "ui/DisplayFormats.h"

#include <QDate>
#include <QTime>

#include "framework/BenchmarkClassUnit.h"

QString ElapsedTimeFormat(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString result;
  bool quoted = false;
  // Example: "HH:mm:ss (t)" becomes "HH:mm:ss ()", then loses the empty brackets and the blank at
  // its end. A doubled quote switches quoted twice and so changes nothing.
  for (QChar c : format) {
    if (c == u'\'') quoted = !quoted;
    if (quoted || c != u't') result += c;
  }
  result.remove(QStringLiteral("()"));
  return result.simplified();
}

QString FormatElapsedTime(qint64 milliseconds, const QLocale& locale) {
  constexpr qint64 day = 24LL * 60 * 60 * 1000;
  // Whole days drop out, so 25 hours show as 1 hour; the remainder is below 86,400,000 and fits an
  // int.
  const QTime time = QTime(0, 0).addMSecs(static_cast<int>(milliseconds % day));
  return locale.toString(time, ElapsedTimeFormat(locale));
}

QString FormatWeight(double fraction, const QLocale& locale) {
  return QString::fromStdString(FormatGlobalWeight(fraction)).replace(u'.', locale.decimalPoint());
}

namespace {

// The time format with the milliseconds after the first seconds field outside quotes,
// behind the locale's decimal separator.
QString WithMilliseconds(const QString& format, const QLocale& locale) {
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == u'\'') quoted = !quoted;
    if (quoted || format[i] != u's') continue;
    // end passes the whole run of 's': with a decimal point, "h:mm:ss AP" becomes "h:mm:ss.zzz
    // AP". A format without seconds comes back unchanged.
    qsizetype end = i;
    while (end < format.size() && format[end] == u's') ++end;
    return format.left(end) + locale.decimalPoint() + QStringLiteral("zzz") + format.mid(end);
  }
  return format;
}

// Whether text is "yyyyMMdd HH:mm:ss.zzz" in shape: digits and its separators.
bool StoredTimeShape(const std::string& text) {
  static constexpr char shape[] = "dddddddd dd:dd:dd.ddd";
  // sizeof counts the closing zero, hence the - 1. Equal lengths also keep the index below within
  // shape.
  if (text.size() != sizeof shape - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (shape[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != shape[i]) return false;
  return true;
}

// Checks nothing itself: the range must lie within text and hold digits, which the caller ensures
// with StoredTimeShape.
int Number(const std::string& text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

// millisecondsFormat_ is made from timeFormat_, so timeFormat_ must stay declared before it.
TTimeRanDisplay::TTimeRanDisplay(const QLocale& locale)
    : locale_(locale),
      dateFormat_(locale.dateFormat(QLocale::ShortFormat)),
      timeFormat_(ElapsedTimeFormat(locale)),
      millisecondsFormat_(WithMilliseconds(timeFormat_, locale)) {}

QString TTimeRanDisplay::operator()(const std::string& timeRan, bool milliseconds) const {
  // A local date and time of day, formatted apart so that no time zone or clock change
  // moves them.
  if (!StoredTimeShape(timeRan)) return QString::fromStdString(timeRan);
  const QDate date(Number(timeRan, 0, 4), Number(timeRan, 4, 2), Number(timeRan, 6, 2));
  const QTime time(Number(timeRan, 9, 2), Number(timeRan, 12, 2), Number(timeRan, 15, 2), Number(timeRan, 18, 3));
  // The shape admits impossible values such as month 13; those texts are shown as stored.
  if (!date.isValid() || !time.isValid()) return QString::fromStdString(timeRan);
  return locale_.toString(date, dateFormat_) + u' ' +
         locale_.toString(time, milliseconds ? millisecondsFormat_ : timeFormat_);
}

// Works the formats out anew at each call, which a loop over many rows avoids by keeping one
// TTimeRanDisplay.
QString FormatTimeRan(const std::string& timeRan, const QLocale& locale, bool milliseconds) {
  return TTimeRanDisplay(locale)(timeRan, milliseconds);
}
