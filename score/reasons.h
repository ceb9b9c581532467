#pragma once

#include <string>
#include <string_view>

namespace ruvy {

// Why a system call on a file failed, in the words of msg::why ("disk je plný"); an error
// without words of its own is named ("systémová chyba EXDEV").
std::string system_reason(int error);

// Why the file at `path` cannot be read at all, or an empty text when it can and is not empty:
// "soubor neexistuje", "přístup odepřen", "je to složka", "soubor je prázdný".
std::string unreadable_reason(const std::string& path);

// A message and its reason joined: "Nelze uložit soubor a.xml: disk je plný" on the command
// line (joint ": "), the reason on a line of its own in a message box (joint "\n"). Without a
// reason the message stands alone.
std::string with_reason(std::string_view message, std::string_view reason, std::string_view joint);

}  // namespace ruvy
