// Texts that the window formats with the user's regional settings.
#pragma once
#include <QLocale>
#include <QString>
#include <string>

// The locale's long time format without its time-zone part: an elapsed time has no zone.
QString ElapsedTimeFormat(const QLocale& locale);

// An elapsed time shown as that time of day in the long time format ("12:03:12 AM"
// for 3 minutes 12 seconds on a 12-hour clock).
QString FormatElapsedTime(qint64 milliseconds, const QLocale& locale);

// A weight fraction as the benchmark list shows it: "0.## %" of the fraction × 100,
// with the locale's decimal separator.
QString FormatWeight(double fraction, const QLocale& locale);

// A row's time ran ("yyyyMMdd HH:mm:ss.zzz", as the results file holds it) as a person
// reads it: the locale's short date and its time with seconds ("04.01.27 10:00:00",
// "1/4/27 10:00:00 AM"), with the milliseconds when asked. A text that is no such
// time is shown as it is. One object formats many rows with the same locale.
class TTimeRanDisplay {
 public:
  explicit TTimeRanDisplay(const QLocale& locale);
  QString operator()(const std::string& timeRan, bool milliseconds = false) const;

 private:
  QLocale locale_;
  QString dateFormat_, timeFormat_, millisecondsFormat_;
};

// The same for a single text.
QString FormatTimeRan(const std::string& timeRan, const QLocale& locale, bool milliseconds = false);
