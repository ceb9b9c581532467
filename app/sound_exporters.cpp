#include "app/sound_exporters.h"

#include "sound/midi.h"

namespace ruvy::app {

void prepare_midi_export(const cli::ExportJob& job) {
  midi_file(note_events(job.score), tempo_option(job.options), program_option(job.options));
}

void write_midi_export(const cli::ExportJob& job, ByteSink& out) {
  out.write(
      midi_file(note_events(job.score), tempo_option(job.options), program_option(job.options)));
}

}  // namespace ruvy::app
