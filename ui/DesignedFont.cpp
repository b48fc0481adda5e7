/*
 * Builds a new 8-point font on each call, with the families in order of preference.
 */
#include "ui/DesignedFont.h"

#include <QStringList>

QFont DesignedFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("DejaVu Sans")});
  font.setPointSize(8);
  return font;
}
