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

}  // namespace ruvy
