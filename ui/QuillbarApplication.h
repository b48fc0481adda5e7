// The application object: its notify is the default handler of errors that escape a
// command, which shows the error's message in a message box.
#pragma once
#include <QApplication>
#include <QString>
#include <exception>

// The title of every message box the program shows.
inline QString MessageBoxTitle() { return QStringLiteral("Quillbar V&U"); }

class TQuillbarApplication : public QApplication {
 public:
  TQuillbarApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the message of an error that escaped a command, and writes it to standard
  // error. Without a display nobody can read a message box, so none is shown there.
  static void ReportError(const QString& message);

  // Runs a command and reports an error that escapes it; true when none escaped.
  template <class F>
  static bool RunCommand(F&& command) {
    try {
      command();
      return true;
    } catch (const std::exception& e) {
      ReportError(QString::fromUtf8(e.what()));
    } catch (...) {
      ReportError(QStringLiteral("Unexpected error"));
    }
    return false;
  }

  // True on a platform that shows nothing (offscreen, minimal).
  static bool IsHeadless();

  // The message of the last reported error, empty when none was reported.
  static QString LastReportedError();
};
