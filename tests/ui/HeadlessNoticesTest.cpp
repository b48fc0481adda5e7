// The two notices of every run without a display are dropped; every other message of
// Qt still reaches the handler before.
#include <gtest/gtest.h>

#include <QStringList>

#include "ui/HeadlessNotices.h"

namespace {

// At namespace scope because Qt takes a message handler as a plain function pointer, which can't
// carry state of its own.
QStringList reached;

void Capture(QtMsgType, const QMessageLogContext&, const QString& message) { reached << message; }

TEST(HeadlessNotices, OnlyTheTwoNoticesAreDropped) {
  const QString runtime = QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
  const QString sizeHints = QStringLiteral("This plugin does not support propagateSizeHints()");
  EXPECT_TRUE(IsHeadlessNotice(QtWarningMsg, runtime));
  EXPECT_TRUE(IsHeadlessNotice(QtWarningMsg, sizeHints));
  // The severity counts as well as the text, and the next two lines show that neither a shared
  // beginning nor an appended ending is enough.
  EXPECT_FALSE(IsHeadlessNotice(QtCriticalMsg, sizeHints));
  EXPECT_FALSE(IsHeadlessNotice(QtWarningMsg, QStringLiteral("QStandardPaths: wrong permissions on runtime directory")));
  EXPECT_FALSE(IsHeadlessNotice(QtWarningMsg, sizeHints + QStringLiteral(" and more")));

  // Capture has to be installed first, since the filter passes messages on to the handler it finds
  // in place.
  const QtMessageHandler before = qInstallMessageHandler(Capture);
  QuietenHeadlessNotices();
  qWarning("%s", qPrintable(runtime));
  qWarning("%s", qPrintable(sizeHints));
  qWarning("QPainter::begin: Paint device returned engine == 0");
  qCritical("%s", qPrintable(sizeHints));
  // Restored before the check, so messages from later tests don't land in the list.
  qInstallMessageHandler(before);
  EXPECT_EQ(reached.join(u'\n').toStdString(),
            "QPainter::begin: Paint device returned engine == 0\n" + sizeHints.toStdString());
}

}  // namespace
