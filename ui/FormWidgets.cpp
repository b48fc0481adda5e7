/*
 * Makes and recolours the small widgets the window is put together from, and keeps the window
 * answering during long work. The colour functions change one role of a widget's palette and leave
 * the rest, which is how the style's own background can be put back later. RunWhileAnswering joins
 * two threads: a worker runs the job while a nested event loop serves the caller.
 */
#include "ui/FormWidgets.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <exception>
#include <thread>

namespace {

QFont CourierNew() {
  QFont font;
  font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("DejaVu Sans Mono")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(8);
  return font;
}

}  // namespace

QPlainTextEdit* NewMemo(QWidget* parent, bool courier) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  if (courier) memo->setFont(CourierNew());
  return memo;
}

void AppendMemoLine(QPlainTextEdit* memo, const std::string& line) { memo->appendPlainText(Q(line)); }

// The cursor starts at the head of the last block and selects to its end, so insertText replaces
// that line alone. An empty memo still has one empty block, which then takes the text.
void ReplaceLastMemoLine(QPlainTextEdit* memo, const QString& line) {
  QTextCursor cursor(memo->document()->lastBlock());
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(line);
}

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

void ResetBackground(QWidget* widget) {
  SetBackground(widget, QApplication::palette(widget).color(QPalette::Base));
}

void SetTextColour(QPushButton* button, const QColor& colour) {
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, colour);
  button->setPalette(palette);
}

QToolButton* NewToolButton(QToolBar* bar, const QString& caption, QStyle::StandardPixmap pixmap,
                           const char* themeIcon) {
  auto* button = new QToolButton(bar);
  button->setText(caption);
  button->setIcon(QIcon::fromTheme(QString::fromLatin1(themeIcon), bar->style()->standardIcon(pixmap)));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addWidget(button);
  return button;
}

int RegistryIndexOf(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toInt(); }

void RunWhileAnswering(const std::function<void()>& work) {
  std::exception_ptr error;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // Queued, so a quit posted before exec() has started still waits for the loop; a direct call
    // would be lost and the loop would never end.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The join comes before error is read and before the locals the worker refers to go away.
  worker.join();
  if (error) std::rethrow_exception(error);
}
