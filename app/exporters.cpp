#include "app/exporters.h"

#include "app/exchange_exporters.h"
#include "app/image_exporters.h"
#include "app/page_exporters.h"
#include "app/sound_exporters.h"

namespace ruvy::app {

namespace {

// No row needs Qt: the pictures are drawn by cairo and the program's own SVG writer, so the
// command line writes every format.
constexpr cli::Exporter kExporters[] = {
    {".png", "png", "obrázek PNG jako v okně (15 twipů na pixel)", write_png_export,
     prepare_png_export, "Obrázek PNG"},
    {".svg", "svg", "vektorový obrázek SVG ve stejných souřadnicích", write_svg_export, nullptr,
     "Obrázek SVG"},
    {".musicxml", "musicxml", "MusicXML 4.0 pro jiné notační programy", write_musicxml_export,
     nullptr, "MusicXML"},
    {".mxl", "mxl", "komprimovaný MusicXML", write_mxl_export, nullptr, "MusicXML komprimovaný"},
    {".ly", "ly", "zdrojový text pro LilyPond 2.24", write_lilypond_export, nullptr, "LilyPond"},
    {".abc", "abc", "notace ABC (zpěvníky, abcm2ps, abc2midi)", write_abc_export, nullptr,
     "Notace ABC"},
    {".pdf", "pdf", "stránky k tisku, vektorově (viz --paper, --staff-size)", write_pdf_export,
     nullptr, "Stránky PDF"},
    {".mid", "mid", "Standard MIDI File (jedna stopa, tempo, takt, nástroj)", write_midi_export,
     prepare_midi_export, "MIDI", true},
    {".wav", "wav", "zvuk WAV 44,1 kHz, 16 bitů, stereo (syntezátor FluidSynth)", write_wav_export,
     prepare_wav_export, "Zvuk WAV"},
};

}  // namespace

std::span<const cli::Exporter> exporters() { return kExporters; }

}  // namespace ruvy::app
