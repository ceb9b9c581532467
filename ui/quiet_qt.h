#pragma once

namespace ruvy {

// Standard error carries only the program's own messages: Qt's warnings (a missing runtime
// folder, an encoder's complaint before the program's own message) are dropped.
void silence_qt_messages();

}  // namespace ruvy
