/*
 * Puts a filter in front of Qt's message handler that swallows two known warnings and gives the
 * rest to the handler before it.
 */
#include "ui/HeadlessNotices.h"

namespace {

QtMessageHandler previousHandler = nullptr;

void DropHeadlessNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (IsHeadlessNotice(type, message)) return;
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

bool IsHeadlessNotice(QtMsgType type, const QString& message) {
  if (type != QtWarningMsg) return false;
  return message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '") ||
         message == u"This plugin does not support propagateSizeHints()";
}

void QuietenHeadlessNotices() {
  static bool installed = false;
  // Installed twice, the filter would become its own previous handler and call itself without end.
  if (installed) return;
  installed = true;
  previousHandler = qInstallMessageHandler(DropHeadlessNotices);
}
