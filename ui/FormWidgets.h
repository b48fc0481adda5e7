// Small pieces the main window's parts share: text conversion, memos, colours and
// tool buttons as the window designs them.
#pragma once
#include <QColor>
#include <QString>
#include <QStyle>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class QWidget;

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// A memo with a vertical scroll bar and no wrapping; courier: the fixed-width font.
QPlainTextEdit* NewMemo(QWidget* parent, bool courier);
void AppendMemoLine(QPlainTextEdit* memo, const std::string& line);
void ReplaceLastMemoLine(QPlainTextEdit* memo, const QString& line);

void SetBackground(QWidget* widget, const QColor& colour);
// The background colour of the widget's class, as the style gives it.
void ResetBackground(QWidget* widget);
void SetTextColour(QPushButton* button, const QColor& colour);

// A tool button with caption and image, the theme's image where the theme has one.
QToolButton* NewToolButton(QToolBar* bar, const QString& caption, QStyle::StandardPixmap pixmap,
                           const char* themeIcon);

// The registry position a benchmark list item stores.
int RegistryIndexOf(const QTreeWidgetItem* item);

// Runs work on a thread of its own while this thread answers the window (repaints,
// resizing, Stop); returns once it has ended and raises its error, if any.
void RunWhileAnswering(const std::function<void()>& work);
