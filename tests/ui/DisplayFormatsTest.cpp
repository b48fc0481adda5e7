// Texts formatted with the regional settings: elapsed times, times ran, weights, the
// settings the reports use, and the rename dialog's design.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/CommaDecimalLocale.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DisplayFormats.h"
#include "ui/QtRegionalSettings.h"
#include "ui/RenameMMForm.h"

namespace {

// Fixed locales, so the expected texts don't depend on the settings of the machine.
const QLocale UnitedStates(QLocale::English, QLocale::UnitedStates);
const QLocale Germany(QLocale::German, QLocale::Germany);

TEST(DisplayFormats, ElapsedTimeOnATwelveHourClockShowsHourTwelveAndAM) {
  // 3 * 60 + 12 is 192 seconds, passed as 192000 milliseconds. The elapsed time is shown as a time
  // of day, so hour 0 reads as 12 AM.
  EXPECT_EQ(FormatElapsedTime((3 * 60 + 12) * 1000, UnitedStates), QStringLiteral("12:03:12 AM"));
  EXPECT_EQ(FormatElapsedTime(0, UnitedStates), QStringLiteral("12:00:00 AM"));
  // 13 hours and 5 seconds plus 999 milliseconds: the fraction is dropped, not rounded up to 6
  // seconds.
  EXPECT_EQ(FormatElapsedTime((13 * 3600 + 5) * 1000 + 999, UnitedStates), QStringLiteral("1:00:05 PM"));
}

TEST(DisplayFormats, ElapsedTimeOnATwentyFourHourClock) {
  EXPECT_EQ(FormatElapsedTime((3 * 60 + 12) * 1000, Germany), QStringLiteral("00:03:12"));
}

TEST(DisplayFormats, ElapsedTimeFormatHasNoTimeZone) {
  // QLocale's long time formats carry a time zone, written as t, in some locales inside
  // parentheses. Taking out the letter alone would leave "()" or a space at one end, so all three
  // leftovers are checked.
  for (const char* name : {"en_US", "de_DE", "ja_JP", "fa_IR", "ko_KR"}) {
    const QString format = ElapsedTimeFormat(QLocale(QString::fromLatin1(name)));
    EXPECT_FALSE(format.contains(u't')) << name << ": " << format.toStdString();
    EXPECT_FALSE(format.contains(QStringLiteral("()"))) << name;
    EXPECT_EQ(format, format.trimmed()) << name;
  }
}

TEST(DisplayFormats, TimeRanInTheLocalesShortDateAndATimeWithSeconds) {
  // The stored text is year, month, day without separators: 20270104 is 4 January 2027.
  EXPECT_EQ(FormatTimeRan("20270104 10:00:00.000", Germany), QStringLiteral("04.01.27 10:00:00"));
  EXPECT_EQ(FormatTimeRan("20270104 10:00:00.000", UnitedStates), QStringLiteral("1/4/27 10:00:00 AM"));
  // 58.999 seconds stays 58: the milliseconds are cut off when they aren't asked for.
  EXPECT_EQ(FormatTimeRan("20261231 23:59:58.999", UnitedStates), QStringLiteral("12/31/26 11:59:58 PM"));
  // The milliseconds when asked, behind the locale's decimal separator.
  EXPECT_EQ(FormatTimeRan("20270104 10:00:00.042", Germany, true), QStringLiteral("04.01.27 10:00:00,042"));
  // The milliseconds follow the seconds directly and stand before the PM mark, not at the end of
  // the text.
  EXPECT_EQ(FormatTimeRan("20270104 13:00:07.042", UnitedStates, true), QStringLiteral("1/4/27 1:00:07.042 PM"));
}

// The date as QLocale writes it short, the time as it writes it in a long date and time.
TEST(DisplayFormats, TimeRanIsQLocalesOwnFormattingOfTheMoment) {
  // The same moment as the stored text below. Its 5 seconds give the only digit 5 in the time, so
  // finding a 5 in the clock part proves that the seconds are shown.
  const QDate date(2027, 1, 4);
  const QTime time(10, 0, 5);
  for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP", "en_GB", "ko_KR"}) {
    const QLocale locale{QString::fromLatin1(name)};
    const QString shown = FormatTimeRan("20270104 10:00:05.000", locale);
    const QString shortDate = locale.toString(date, QLocale::ShortFormat) + u' ';
    // An assertion, because cutting off the date by its length makes sense only if the text begins
    // with it.
    ASSERT_TRUE(shown.startsWith(shortDate)) << name << ": " << shown.toStdString();
    const QString clock = shown.mid(shortDate.size());
    EXPECT_TRUE(clock.contains(u'5')) << name << ": " << shown.toStdString();
    // The long format also holds the long date and may name the time zone, so the clock part has
    // to be found inside it rather than equal it.
    const QString own = locale.toString(QDateTime(date, time), QLocale::LongFormat);
    EXPECT_TRUE(own.contains(clock)) << name << ": " << shown.toStdString() << " in " << own.toStdString();
  }
}

// Not a stored time: shown as it is, milliseconds asked or not.
TEST(DisplayFormats, TimeRanThatIsNoStoredTimeIsShownAsStored) {
  // Each text misses the stored form in one way: no milliseconds, four digits of them, dashes in
  // the date, month 13, 30 February, hour 24, minute 60, a sign in the year, or a T for the space.
  // The empty text stays empty.
  for (const char* text : {"", "yesterday", "20270104 10:00:00", "20270104 10:00:00.0001", "2027-01-04 10:00:00.000",
                           "20271304 10:00:00.000", "20270230 10:00:00.000", "20270104 24:00:00.000",
                           "20270104 10:60:00.000", "-0270104 10:00:00.000", "20270104T10:00:00.000"})
    for (bool milliseconds : {false, true})
      EXPECT_EQ(FormatTimeRan(text, Germany, milliseconds), QString::fromLatin1(text)) << text;
}

TEST(DisplayFormats, WeightsWithTheLocalesDecimalSeparator) {
  // The fraction becomes a percentage without trailing zeros: 0.2 gives "20 %", while 0.0114 keeps
  // both decimals as "1.14 %".
  EXPECT_EQ(FormatWeight(0.2, UnitedStates), QStringLiteral("20 %"));
  EXPECT_EQ(FormatWeight(0.0114, UnitedStates), QStringLiteral("1.14 %"));
  EXPECT_EQ(FormatWeight(0.022, Germany), QStringLiteral("2,2 %"));
  EXPECT_EQ(FormatWeight(0.0062, Germany), QStringLiteral("0,62 %"));
}

// Qt sets the C locale to the user's: a comma there must not cut the weights.
TEST(DisplayFormats, WeightsWholeUnderACommaDecimalCLocale) {
  const TCommaDecimalLocale locale;
  // Without a comma locale in force the checks below would pass and prove nothing, so the test
  // stops here.
  ASSERT_TRUE(locale.InForce()) << locale.Error();
  EXPECT_EQ(FormatWeight(0.08, UnitedStates), QStringLiteral("8 %"));
  EXPECT_EQ(FormatWeight(0.5, UnitedStates), QStringLiteral("50 %"));
  // The C library's number parsing, under such a locale, stops at the point in "0.0114" and yields
  // 0. The expected comma comes from the German QLocale, as the points above would from the
  // American one.
  EXPECT_EQ(FormatWeight(0.0114, Germany), QStringLiteral("1,14 %"));
}

TEST(QtRegionalSettings, AnswersFromTheLocale) {
  const TQtRegionalSettings us(UnitedStates);
  const TQtRegionalSettings de(Germany);
  EXPECT_EQ(us.DecimalSeparator(), ".");
  EXPECT_EQ(de.DecimalSeparator(), ",");
  EXPECT_EQ(us.TimeSeparator(), ":");
  EXPECT_EQ(us.ShortMonthName(1), "Jan");
  EXPECT_EQ(us.ShortMonthName(12), "Dec");
  EXPECT_EQ(us.CompareText("glibc", "GLIBC"), 0);
  // UTF-8 for "Été" and "éTÉ": case is ignored beyond ASCII too.
  EXPECT_EQ(us.CompareText("\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89"), 0);
  // By byte values "Beta" would come before "alpha" and "Gamma" before "beta", so both checks fail
  // for a comparison that only looks at bytes.
  EXPECT_LT(us.CompareText("alpha", "Beta"), 0);
  EXPECT_GT(us.CompareText("Gamma", "beta"), 0);
}

TEST(RenameMMForm, IsTheDesignedDialog) {
  EnsureTestApplication();
  TfRenameMM dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename MM"));
  EXPECT_EQ(dialog.size(), QSize(255, 75));
  // Equal minimum and maximum sizes mean that the user can't resize the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // The hint combines the minimize and maximize flags, so this fails if either one is set.
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
  ASSERT_NE(dialog.Buttons->button(QDialogButtonBox::Ok), nullptr);
  ASSERT_NE(dialog.Buttons->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_TRUE(dialog.eMMName->text().isEmpty());
}

}  // namespace

// Names of any bytes compare in time linear in their length (a ratio within one run).
TEST(QtRegionalSettings, ComparisonTimeIsLinearInTheLengthWhateverTheBytes) {
  const TQtRegionalSettings settings{QLocale(QStringLiteral("en_US"))};
  EXPECT_LT(CompareTimeRatio(settings), 64.0);
}
