// The sound module: the exporters that need FluidSynth, behind one C entry point.
#include <memory>
#include <string>

#include "app/qt_module.h"
#include "app/sound_exporters.h"
#include "sound/soundfont.h"
#include "sound/synth.h"
#include "sound/wav.h"

namespace ruvy::app {

namespace {

// One synthesiser for the run: loading a soundfont is the slow part.
Synth& synth(const cli::Options& options) {
  static std::unique_ptr<Synth> loaded;
  if (!loaded) loaded = std::make_unique<Synth>(find_soundfont(options.soundfont));
  return *loaded;
}

}  // namespace

void prepare_wav_export(const cli::ExportJob& job) {
  note_events(job.score);
  synth(job.options).program(program_option(job.options));
}

void write_wav_export(const cli::ExportJob& job, ByteSink& out) {
  write_wav(synth(job.options), note_events(job.score), tempo_option(job.options),
            program_option(job.options), [&](std::string_view bytes) { out.write(bytes); });
}

namespace {

ExportWrite find_writer(std::string_view format) {
  return format == "wav" ? write_wav_export : nullptr;
}

ExportPrepare find_preparer(std::string_view format) {
  return format == "wav" ? prepare_wav_export : nullptr;
}

constexpr ExporterModule kModule{find_writer, find_preparer};

}  // namespace

}  // namespace ruvy::app

extern "C" __attribute__((visibility("default"))) const ruvy::app::ExporterModule*
ruvy_sound_module() {
  return &ruvy::app::kModule;
}
