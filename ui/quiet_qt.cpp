#include "ui/quiet_qt.h"

#include <QSettings>
#include <QtGlobal>

namespace ruvy {

namespace {

void drop(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

void silence_qt_messages() { qInstallMessageHandler(drop); }

void keep_no_settings() {
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

}  // namespace ruvy
