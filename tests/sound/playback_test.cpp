#include "sound/playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fake_audio.h"
#include "melody.h"

namespace ruvy {
namespace {

using test::kSoundfont;
using test::note;
using test::rest;

// Quarters at 100 are 26460 frames: note, rest, note, note.
Melody melody() {
  Score score;
  score.elements = {note(2, 4), rest(2), note(2, 8), note(2, 10)};
  return note_events(score);
}

constexpr std::int64_t kQuarter = 26460;

class PlaybackTest : public ::testing::Test {
 protected:
  Synth synth{kSoundfont};
  test::FakeAudio audio;
  Playback playback{audio, audio};
};

TEST_F(PlaybackTest, NoteSoundingFollowsTheClock) {
  playback.play(synth, melody(), Tempo{100}, 1, 0);
  ASSERT_TRUE(audio.running());
  struct Step {
    std::int64_t heard;
    std::optional<std::uint32_t> element;
  };
  const Step steps[] = {{0, 0u},
                        {kQuarter - 1, 0u},
                        {kQuarter, std::nullopt},  // the rest
                        {2 * kQuarter, 2u},
                        {3 * kQuarter + 10, 3u},
                        {4 * kQuarter - 1, 3u}};
  audio.pull(2 * kQuarter);
  for (const Step& s : steps) {
    audio.heard = s.heard;
    const Playback::Now now = playback.poll();
    EXPECT_TRUE(now.playing) << s.heard;
    EXPECT_EQ(now.element, s.element) << s.heard;
  }
}

TEST_F(PlaybackTest, SoundsWhereTheNotesAre) {
  playback.play(synth, melody(), Tempo{100}, 1, 0);
  const auto peak = [&] {
    int p = 0;
    for (std::int16_t s : audio.buffer) p = std::max(p, std::abs(int{s}));
    return p;
  };
  audio.pull(kQuarter / 2);
  EXPECT_GT(peak(), 1000);  // the first note
  audio.pull(kQuarter / 2);
  audio.pull(kQuarter / 2);  // the rest, after the first note's release
  audio.pull(kQuarter / 2);
  EXPECT_LT(peak(), 300);
}

TEST_F(PlaybackTest, EndsByItselfOnceAllIsHeard) {
  playback.play(synth, melody(), Tempo{100}, 1, 0);
  const std::int64_t total = audio.drain();
  EXPECT_GE(total, 4 * kQuarter);           // the last note whole
  EXPECT_LT(total, 4 * kQuarter + 441000);  // and its release, not ten seconds more
  audio.heard = total - 1;
  EXPECT_TRUE(playback.poll().playing);
  audio.heard = total;
  EXPECT_FALSE(playback.poll().playing);
  EXPECT_FALSE(playback.playing());
  EXPECT_FALSE(audio.running());
}

TEST_F(PlaybackTest, FromTheMiddle) {
  const Melody m = melody();
  playback.play(synth, m, Tempo{100}, 1, m.element_starts[2]);
  audio.heard = 0;
  EXPECT_EQ(playback.poll().element, 2u);
  audio.heard = kQuarter;
  EXPECT_EQ(playback.poll().element, 3u);
  EXPECT_LT(audio.drain(), 2 * kQuarter + 441000);
}

TEST_F(PlaybackTest, StopAndRestart) {
  playback.play(synth, melody(), Tempo{100}, 1, 0);
  audio.pull(1000);
  playback.stop();
  EXPECT_FALSE(audio.running());
  EXPECT_FALSE(playback.poll().playing);
  EXPECT_EQ(audio.stops, 1);
  // Playing again starts over; playing while playing stops the first.
  playback.play(synth, melody(), Tempo{200}, 41, 0);
  playback.play(synth, melody(), Tempo{200}, 41, 0);
  EXPECT_EQ(audio.starts, 3);
  EXPECT_EQ(audio.stops, 2);
  audio.heard = kQuarter / 2;  // at 200 the second quarter
  EXPECT_EQ(playback.poll().element, std::nullopt);
  audio.heard = kQuarter;
  EXPECT_EQ(playback.poll().element, 2u);
}

TEST_F(PlaybackTest, RefusingDeviceLeavesNothingPlaying) {
  struct NoDevice : AudioSink {
    void start(PullSource) override { throw SoundError("Žádné zvukové zařízení"); }
    void stop() override {}
  } none;
  Playback p(none, audio);
  EXPECT_THROW(p.play(synth, melody(), Tempo{}, 1, 0), SoundError);
  EXPECT_FALSE(p.playing());
  EXPECT_FALSE(p.poll().playing);
}

}  // namespace
}  // namespace ruvy
