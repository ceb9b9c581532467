#include "sound/soundfont.h"

#include <array>
#include <system_error>

#include "sound/notes.h"

namespace ruvy {

namespace {

constexpr std::array<const char*, 8> kSoundfontPlaces = {
    "/usr/share/sounds/sf2/default-GM.sf2",  // Debian's choice among the installed GM fonts
    "/usr/share/sounds/sf2/TimGM6mb.sf2",    // timgm6mb-soundfont
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",  // fluid-soundfont-gm
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf3/MuseScore_General.sf3",  // musescore-general-soundfont
    "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3",     // fluidr3mono-gm-soundfont
    "/usr/share/soundfonts/default.sf2",            // other distributions
    "/usr/share/soundfonts/FluidR3_GM.sf2",
};

}  // namespace

std::span<const char* const> soundfont_places() { return kSoundfontPlaces; }

std::filesystem::path find_soundfont(const std::optional<std::string>& chosen) {
  std::error_code ec;
  if (chosen) {
    if (!std::filesystem::is_regular_file(*chosen, ec)) {
      throw SoundError("Zvukovou banku " + *chosen + " nelze najít");
    }
    return *chosen;
  }
  for (const char* place : kSoundfontPlaces) {
    if (std::filesystem::is_regular_file(place, ec)) return place;
  }
  throw SoundError(
      "Nenalezena žádná zvuková banka General MIDI: nainstalujte balíček timgm6mb-soundfont, "
      "nebo zadejte soubor .sf2 volbou --soundfont (v okně příkazem Zvuková banka…)");
}

}  // namespace ruvy
