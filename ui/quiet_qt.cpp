#include "ui/quiet_qt.h"

#include <QtGlobal>

namespace ruvy {

namespace {

void drop(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

void silence_qt_messages() { qInstallMessageHandler(drop); }

}  // namespace ruvy
