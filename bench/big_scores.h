#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "score/model.h"

namespace ruvy::bench {

// The folder this run writes its files into: $RUVY_BENCH_DIR when set (its owner cleans it up),
// else a folder of its own under the temporary folder (mkdtemp), removed when the run ends, so
// runs side by side never share a file.
const std::filesystem::path& scratch_dir();

// A score of `n` elements made by repeating the bundled examples one after another (notes,
// rests, dots, sharps and notes across bar lines), in 4/4.
Score big_score(std::size_t n);

// The same score written to a file in the scratch folder; returns its path. Made once per n.
std::string big_score_file(std::size_t n);

// A score of `n` elements of mixed values: notes and rests from an eighth to a dotted whole, a
// fifth of them rests, pitches over the whole range with sharps, so many notes run over a bar
// line and are drawn tied; in 4/4, the same for every run.
Score mixed_score(std::size_t n);
// The same written to a file in the scratch folder; returns its path.
std::string mixed_score_file(std::size_t n);

// The same melody as LilyPond input (the program's own --export .ly), for timing a peer on it.
std::string lilypond_text(const Score& score);

// The application folder of the build (the glyph images).
std::string app_dir();

}  // namespace ruvy::bench
