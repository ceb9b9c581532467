#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace ruvy {

// File names travel as the system's bytes; Qt shows and splits them as text.
inline QString qpath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}
inline std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The name a score without a file is offered under: its title, a slash being no part of a
// name, then `extension` (".xml"); empty without a title.
inline std::string title_file_name(std::string title, const std::string& extension) {
  if (title.empty()) return {};
  for (char& c : title)
    if (c == '/') c = '-';
  return title + extension;
}

}  // namespace ruvy
