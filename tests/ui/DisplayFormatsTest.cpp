// Texts formatted with the regional settings: elapsed times, weights, the settings the
// reports use, and the rename dialog's design.
#include <gtest/gtest.h>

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

const QLocale UnitedStates(QLocale::English, QLocale::UnitedStates);
const QLocale Germany(QLocale::German, QLocale::Germany);

TEST(DisplayFormats, ElapsedTimeOnATwelveHourClockShowsHourTwelveAndAM) {
  EXPECT_EQ(FormatElapsedTime((3 * 60 + 12) * 1000, UnitedStates), QStringLiteral("12:03:12 AM"));
  EXPECT_EQ(FormatElapsedTime(0, UnitedStates), QStringLiteral("12:00:00 AM"));
  EXPECT_EQ(FormatElapsedTime((13 * 3600 + 5) * 1000 + 999, UnitedStates), QStringLiteral("1:00:05 PM"));
}

TEST(DisplayFormats, ElapsedTimeOnATwentyFourHourClock) {
  EXPECT_EQ(FormatElapsedTime((3 * 60 + 12) * 1000, Germany), QStringLiteral("00:03:12"));
}

TEST(DisplayFormats, ElapsedTimeFormatHasNoTimeZone) {
  for (const char* name : {"en_US", "de_DE", "ja_JP", "fa_IR", "ko_KR"}) {
    const QString format = ElapsedTimeFormat(QLocale(QString::fromLatin1(name)));
    EXPECT_FALSE(format.contains(u't')) << name << ": " << format.toStdString();
    EXPECT_FALSE(format.contains(QStringLiteral("()"))) << name;
    EXPECT_EQ(format, format.trimmed()) << name;
  }
}

TEST(DisplayFormats, WeightsWithTheLocalesDecimalSeparator) {
  EXPECT_EQ(FormatWeight(0.2, UnitedStates), QStringLiteral("20 %"));
  EXPECT_EQ(FormatWeight(0.0114, UnitedStates), QStringLiteral("1.14 %"));
  EXPECT_EQ(FormatWeight(0.022, Germany), QStringLiteral("2,2 %"));
  EXPECT_EQ(FormatWeight(0.0062, Germany), QStringLiteral("0,62 %"));
}

// Qt sets the C locale to the user's: a comma there must not cut the weights.
TEST(DisplayFormats, WeightsWholeUnderACommaDecimalCLocale) {
  const TCommaDecimalLocale locale;
  ASSERT_TRUE(locale.InForce()) << locale.Error();
  EXPECT_EQ(FormatWeight(0.08, UnitedStates), QStringLiteral("8 %"));
  EXPECT_EQ(FormatWeight(0.5, UnitedStates), QStringLiteral("50 %"));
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
  EXPECT_EQ(us.CompareText("\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89"), 0);
  EXPECT_LT(us.CompareText("alpha", "Beta"), 0);
  EXPECT_GT(us.CompareText("Gamma", "beta"), 0);
}

TEST(RenameMMForm, IsTheDesignedDialog) {
  EnsureTestApplication();
  TfRenameMM dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename MM"));
  EXPECT_EQ(dialog.size(), QSize(255, 75));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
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
