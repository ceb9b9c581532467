#pragma once

namespace ruvy {

// Standard error carries only the program's own messages: Qt's warnings (a missing runtime
// folder, an encoder's complaint before the program's own message) are dropped.
void silence_qt_messages();

// The program keeps no settings, but Qt's file dialog stores its history and layout in the
// user's configuration folder when it closes. Points Qt's user settings at a place where no
// file can ever be made (under a character device), so nothing is written. Call before any
// dialog is made.
void keep_no_settings();

}  // namespace ruvy
