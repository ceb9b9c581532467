#pragma once

#include "app/cli.h"

// The exporters of sound: a MIDI file, and a WAV file rendered on FluidSynth. No Qt.
namespace ruvy::app {

void prepare_midi_export(const cli::ExportJob& job);
void write_midi_export(const cli::ExportJob& job, ByteSink& out);
// Finds and loads the soundfont once per run.
void prepare_wav_export(const cli::ExportJob& job);
void write_wav_export(const cli::ExportJob& job, ByteSink& out);

}  // namespace ruvy::app
