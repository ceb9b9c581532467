#pragma once

// FluidSynth, opened when the first synthesiser starts: the libraries it needs (audio servers,
// SDL, X11, Wayland) weigh as much as Qt's, and only playing or writing a WAV file uses them.
// After this header (included last, in synth.cpp only) the FluidSynth calls go through the
// functions the loader (score/on_demand.h) finds in libfluidsynth.
#include <fluidsynth.h>

#include "score/on_demand.h"
#include "sound/notes.h"

#ifndef RUVY_FLUIDSYNTH_SONAME
#error "RUVY_FLUIDSYNTH_SONAME comes from the build (sound/CMakeLists.txt)"
#endif

namespace ruvy::fluid_detail {

inline const OnDemandLibrary<SoundError>& library() {
  static const OnDemandLibrary<SoundError> fluidsynth(
      RUVY_FLUIDSYNTH_SONAME,
      "Nelze načíst syntezátor FluidSynth: ", "V knihovně FluidSynth chybí ");
  return fluidsynth;
}

}  // namespace ruvy::fluid_detail

#define RUVY_FLUID_CALL(name, ...) \
  RUVY_ON_DEMAND_CALL(::ruvy::fluid_detail::library, name, __VA_ARGS__)
#define fluid_is_soundfont(...) RUVY_FLUID_CALL(fluid_is_soundfont, __VA_ARGS__)
#define fluid_set_log_function(...) RUVY_FLUID_CALL(fluid_set_log_function, __VA_ARGS__)
#define fluid_settings_setint(...) RUVY_FLUID_CALL(fluid_settings_setint, __VA_ARGS__)
#define fluid_settings_setnum(...) RUVY_FLUID_CALL(fluid_settings_setnum, __VA_ARGS__)
#define fluid_synth_get_active_voice_count(...) \
  RUVY_FLUID_CALL(fluid_synth_get_active_voice_count, __VA_ARGS__)
#define fluid_synth_noteoff(...) RUVY_FLUID_CALL(fluid_synth_noteoff, __VA_ARGS__)
#define fluid_synth_noteon(...) RUVY_FLUID_CALL(fluid_synth_noteon, __VA_ARGS__)
#define fluid_synth_program_change(...) RUVY_FLUID_CALL(fluid_synth_program_change, __VA_ARGS__)
#define fluid_synth_sfload(...) RUVY_FLUID_CALL(fluid_synth_sfload, __VA_ARGS__)
#define fluid_synth_system_reset(...) RUVY_FLUID_CALL(fluid_synth_system_reset, __VA_ARGS__)
#define fluid_synth_write_s16(...) RUVY_FLUID_CALL(fluid_synth_write_s16, __VA_ARGS__)
#define new_fluid_settings(...) RUVY_FLUID_CALL(new_fluid_settings, __VA_ARGS__)
#define new_fluid_synth(...) RUVY_FLUID_CALL(new_fluid_synth, __VA_ARGS__)
#define delete_fluid_settings(...) RUVY_FLUID_CALL(delete_fluid_settings, __VA_ARGS__)
#define delete_fluid_synth(...) RUVY_FLUID_CALL(delete_fluid_synth, __VA_ARGS__)
