// Whether a file the program wrote is well-formed XML, as every SVG drawing must be.
#pragma once
#include <QFile>
#include <QXmlStreamReader>
#include <string>

// Empty when the file parses as XML to its end; otherwise the parser's error and line.
inline std::string XmlError(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) return "cannot read " + fileName;
  QXmlStreamReader reader(&file);
  while (!reader.atEnd()) reader.readNext();
  if (!reader.hasError()) return {};
  return reader.errorString().toStdString() + " at line " + std::to_string(reader.lineNumber());
}
