#pragma once
// The song marks of two cuts compared field by field, so a failure names the mark and the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/song_text.h"

namespace ruvy::testing {

inline void expect_same_marks(const std::vector<SongMark>& got, const std::vector<SongMark>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("mark " + std::to_string(i));
    EXPECT_EQ(got[i].piece, want[i].piece);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].chord, want[i].chord);
    EXPECT_EQ(got[i].hyphen, want[i].hyphen);
    EXPECT_EQ(got[i].next, want[i].next);
    EXPECT_EQ(got[i].extend_to, want[i].extend_to);
    EXPECT_EQ(got[i].extended, want[i].extended);
  }
}

}  // namespace ruvy::testing
