// Texts that the window formats with the user's regional settings.
#pragma once
#include <QLocale>
#include <QString>

// The locale's long time format without its time-zone part: an elapsed time has no zone.
QString ElapsedTimeFormat(const QLocale& locale);

// An elapsed time shown as that time of day in the long time format ("12:03:12 AM"
// for 3 minutes 12 seconds on a 12-hour clock).
QString FormatElapsedTime(qint64 milliseconds, const QLocale& locale);

// A weight fraction as the benchmark list shows it: "0.## %" of the fraction × 100,
// with the locale's decimal separator.
QString FormatWeight(double fraction, const QLocale& locale);
