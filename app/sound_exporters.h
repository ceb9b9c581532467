#pragma once

#include "app/cli.h"
#include "sound/notes.h"

// The exporters of sound: a MIDI file, and a WAV file rendered on FluidSynth. No Qt; FluidSynth's
// libraries are opened only when the first synthesiser starts (sound/fluid_on_demand.h).
namespace ruvy::app {

void prepare_midi_export(const cli::ExportJob& job, const std::string& path);
void write_midi_export(const cli::ExportJob& job, ByteSink& out);
// Finds and loads the soundfont once per run.
void prepare_wav_export(const cli::ExportJob& job, const std::string& path);
void write_wav_export(const cli::ExportJob& job, ByteSink& out);

}  // namespace ruvy::app
