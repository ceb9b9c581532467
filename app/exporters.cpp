#include "app/exporters.h"

#include "app/exchange_exporters.h"
#include "app/qt_exporters.h"
#include "app/sound_exporters.h"

namespace ruvy::app {

namespace {

// Rows that need Qt say so: the command line starts Qt only for them.
constexpr cli::Exporter kExporters[] = {
    {".png", "png", "obrázek PNG jako v okně (15 twipů na pixel)", true, write_png_export},
    {".svg", "svg", "vektorový obrázek SVG ve stejných souřadnicích", true, write_svg_export},
    {".musicxml", "musicxml", "MusicXML 4.0 pro jiné notační programy", false,
     write_musicxml_export},
    {".ly", "ly", "zdrojový text pro LilyPond 2.24", false, write_lilypond_export},
    {".pdf", "pdf", "stránky k tisku, vektorově (viz --paper, --staff-size)", true,
     write_pdf_export},
    {".mid", "mid", "Standard MIDI File (jedna stopa, tempo, takt, nástroj)", false,
     write_midi_export, prepare_midi_export},
    {".wav", "wav", "zvuk WAV 44,1 kHz, 16 bitů, stereo (syntezátor FluidSynth)", false,
     write_wav_export, prepare_wav_export},
};

}  // namespace

std::span<const cli::Exporter> exporters() { return kExporters; }

}  // namespace ruvy::app
