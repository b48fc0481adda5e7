// Qt's notices that every run without a display prints and that say nothing about the
// run: kept off standard error, while every other message of Qt still gets there.
#pragma once
#include <QString>
#include <QtGlobal>

// True for the two notices of a platform that draws nowhere: no runtime folder set
// (Qt makes its own) and the offscreen window's unsupported size hints.
bool IsHeadlessNotice(QtMsgType type, const QString& message);

// Installs a message handler that drops those notices and hands every other message
// to the handler that was there before. Call it before the application object exists.
void QuietenHeadlessNotices();
