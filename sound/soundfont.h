#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace ruvy {

// The places General MIDI soundfonts of Debian's packages (and the usual places of other Linux
// distributions) are installed, in the order they are tried after --soundfont.
std::span<const char* const> soundfont_places();

// The soundfont to use: `chosen` when given (it must exist), else the first existing standard
// place. Throws SoundError.
std::filesystem::path find_soundfont(const std::optional<std::string>& chosen);

}  // namespace ruvy
