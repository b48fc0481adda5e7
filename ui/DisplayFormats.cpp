/*
 * Turns times and weights into locale texts by editing the format or the finished string.
 */
#include "ui/DisplayFormats.h"

#include <QTime>

#include "framework/BenchmarkClassUnit.h"

QString ElapsedTimeFormat(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString result;
  bool quoted = false;
  for (QChar c : format) {
    if (c == u'\'') quoted = !quoted;
    // Quoted text is kept whole; outside quotes "h:mm:ss AP t" loses its t, and simplified() trims
    // the space left behind.
    if (quoted || c != u't') result += c;
  }
  result.remove(QStringLiteral("()"));
  return result.simplified();
}

QString FormatElapsedTime(qint64 milliseconds, const QLocale& locale) {
  constexpr qint64 day = 24LL * 60 * 60 * 1000;
  // Whole days drop out: 25 hours show as one o'clock.
  const QTime time = QTime(0, 0).addMSecs(static_cast<int>(milliseconds % day));
  return locale.toString(time, ElapsedTimeFormat(locale));
}

QString FormatWeight(double fraction, const QLocale& locale) {
  return QString::fromStdString(FormatGlobalWeight(fraction)).replace(u'.', locale.decimalPoint());
}
