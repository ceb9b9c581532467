#pragma once

// FluidSynth, opened when the first synthesiser starts: the libraries it needs (audio servers,
// SDL, X11, Wayland) weigh as much as Qt's, and only playing or writing a WAV file uses them.
// After this header (included last, in synth.cpp only) the FluidSynth calls go through the
// functions the loader finds in libfluidsynth.
#include <dlfcn.h>
#include <fluidsynth.h>

#include <string>

#include "sound/notes.h"

namespace ruvy::fluid_detail {

inline void* library() {
  static void* handle = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw SoundError(std::string("Nelze načíst syntezátor FluidSynth: ") +
                     (why ? why : "neznámá chyba"));
  }
  return handle;
}

template <class Fn>
Fn symbol(const char* name) {
  void* found = dlsym(library(), name);
  if (!found) throw SoundError(std::string("V knihovně FluidSynth chybí ") + name);
  return reinterpret_cast<Fn>(found);
}

}  // namespace ruvy::fluid_detail

// Each call site looks its function up once. decltype names FluidSynth's own function without
// referring to it, so nothing links against the library.
#define RUVY_FLUID_CALL(name, ...)                                                 \
  ([] {                                                                            \
    static const auto fn = ::ruvy::fluid_detail::symbol<decltype(&::name)>(#name); \
    return fn;                                                                     \
  }())(__VA_ARGS__)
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
