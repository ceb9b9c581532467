#pragma once

#include <cstddef>
#include <string>

#include "score/model.h"

namespace ruvy::bench {

// A score of `n` elements made by repeating the bundled examples one after another (notes,
// rests, dots, sharps and notes across bar lines), in 4/4.
Score big_score(std::size_t n);

// The same score written to a file in a scratch folder; returns its path. Made once per n.
std::string big_score_file(std::size_t n);

// The same melody as LilyPond input (the program's own --export .ly), for timing a peer on it.
std::string lilypond_text(const Score& score);

// The application folder of the build (the glyph images).
std::string app_dir();

}  // namespace ruvy::bench
