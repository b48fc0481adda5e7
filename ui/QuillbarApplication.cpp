/*
 * Wraps Qt's event delivery in RunCommand, so that an exception escaping a handler ends in
 * ReportError, which stores its message, prints it and, with a display, shows it.
 */
#include "ui/QuillbarApplication.h"

#include <QMessageBox>
#include <cstdio>

namespace {

QString lastReportedError;

}  // namespace

TQuillbarApplication::TQuillbarApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// The last net: commands report their own errors before they reach Qt's frames.
bool TQuillbarApplication::notify(QObject* receiver, QEvent* event) {
  // Stays false when the handler throws, so the event then counts as not handled.
  bool handled = false;
  RunCommand([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

void TQuillbarApplication::ReportError(const QString& message) {
  lastReportedError = message;
  // Written before the message box, which blocks until it is closed.
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  if (!IsHeadless())
    QMessageBox::critical(QApplication::activeWindow(), MessageBoxTitle(), message);
}

bool TQuillbarApplication::IsHeadless() {
  const QString platform = QGuiApplication::platformName();
  return platform == u"offscreen" || platform == u"minimal";
}

QString TQuillbarApplication::LastReportedError() { return lastReportedError; }
