#include "ui/QtRegionalSettings.h"

#include <QCollator>

std::string TQtRegionalSettings::DecimalSeparator() const { return locale_.decimalPoint().toStdString(); }

// The first character of the short time format that is neither a field letter, a blank
// nor quoted text: the one between the hours and the minutes.
std::string TQtRegionalSettings::TimeSeparator() const {
  const QString format = locale_.timeFormat(QLocale::ShortFormat);
  bool quoted = false;
  for (QChar c : format) {
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && !c.isLetter() && !c.isSpace()) return QString(c).toStdString();
  }
  return ":";
}

std::string TQtRegionalSettings::ShortMonthName(int month) const {
  return locale_.monthName(month, QLocale::ShortFormat).toStdString();
}

int TQtRegionalSettings::CompareText(const std::string& a, const std::string& b) const {
  QCollator collator(locale_);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(QString::fromStdString(a), QString::fromStdString(b));
}
