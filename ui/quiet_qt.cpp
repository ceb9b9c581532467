#include "ui/quiet_qt.h"

#include <QSettings>
#include <QtGlobal>
#include <cstdio>

namespace ruvy {

namespace {

// Qt's chatter is dropped, but a fatal message, after which Qt ends the program, is said.
void drop(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

void silence_qt_messages() { qInstallMessageHandler(drop); }

void keep_no_settings() {
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

}  // namespace ruvy
