// Words under the notes and chords above them, on the strip and on pages.
#include "render/song_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "render/layout.h"
#include "render/pages.h"
#include "render/pieces.h"
#include "render/recording_canvas.h"
#include "tests/melody.h"

namespace ruvy {
namespace {

using testing::note;
using testing::rest;
using testing::score_of;

Element sung(Element e, const char* syllable, const char* chord = "") {
  e.text.set_slabika(syllable);
  e.text.set_akord(chord);
  return e;
}

std::vector<rec::Text> texts(const RecordingCanvas& canvas) {
  std::vector<rec::Text> out;
  for (const DrawCall& call : canvas.drawn())
    if (const auto* t = std::get_if<rec::Text>(&call)) out.push_back(*t);
  return out;
}

std::vector<rec::Line> lines_at(const RecordingCanvas& canvas, double y) {
  std::vector<rec::Line> out;
  for (const DrawCall& call : canvas.drawn())
    if (const auto* l = std::get_if<rec::Line>(&call); l && l->y1 == y && l->y2 == y)
      out.push_back(*l);
  return out;
}

TEST(SongStrip, SyllablesUnderTheHeadsChordsAboveTheStaff) {
  // A sharp note's head stands after its sign.
  const Score score =
      score_of(4, {sung(note(2, 4), "Pec", "G"), sung(note(2, 7), "nám"), sung(rest(2), "", "D7")});
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  draw_score(canvas, score, "/app");
  const Cut cut = cut_into_bars(score);
  const auto t = texts(canvas);
  ASSERT_EQ(t.size(), 4u);
  const auto find = [&](const char* text) {
    return *std::find_if(t.begin(), t.end(), [&](const rec::Text& x) { return x.text == text; });
  };
  EXPECT_EQ(find("Pec").x, cut.pieces[0].pen + 67.5);
  EXPECT_EQ(find("Pec").y, kSyllableBaseline);
  EXPECT_EQ(find("nám").x, cut.pieces[1].pen + kSharpWidth + 67.5);
  EXPECT_EQ(find("G").y, kChordBaseline);
  EXPECT_EQ(find("D7").x, cut.pieces[2].pen + kRestAdvance / 2.0);
  for (const rec::Text& x : t) {
    EXPECT_EQ(x.align, TextAlign::centre);
    // Inside the strip, clear of the staff and of what a system draws.
    EXPECT_TRUE(x.y > kSystemBottom || x.y < kSystemTop) << x.text;
    EXPECT_LT(x.y + x.size, kCanvasHeight);
    EXPECT_GT(x.y - 0.75 * x.size, 0);  // the face's capitals are 0.71 em high
  }
}

TEST(SongStrip, HyphensBetweenSyllablesAndExtendersToTheLastNoteOfTheMelisma) {
  const Score score = score_of(4, {sung(note(2), "spad-"), sung(note(2), "la"), sung(note(2), "_"),
                                   sung(note(2), "_"), note(2), sung(note(2), "pec")});
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  draw_score(canvas, score, "/app");
  const Cut cut = cut_into_bars(score);
  const auto t = texts(canvas);
  ASSERT_EQ(t.size(), 3u);  // the hyphen and "_" are no text
  EXPECT_EQ(t[0].text, "spad");
  const auto hyphens = lines_at(canvas, kSyllableBaseline - 75);
  ASSERT_EQ(hyphens.size(), 1u);
  const double spad_right = t[0].x + serif_text_width("spad", kSyllableSize) / 2;
  const double la_left = t[1].x - serif_text_width("la", kSyllableSize) / 2;
  EXPECT_GT(hyphens[0].x1, spad_right);
  EXPECT_LT(hyphens[0].x2, la_left);
  EXPECT_NEAR((hyphens[0].x1 + hyphens[0].x2) / 2, (spad_right + la_left) / 2, 0.5);
  const auto extenders = lines_at(canvas, kSyllableBaseline + 15);
  ASSERT_EQ(extenders.size(), 1u);
  EXPECT_GT(extenders[0].x1, t[1].x);
  // To the right of the fourth note's head, not onto the fifth.
  EXPECT_EQ(extenders[0].x2, cut.pieces[3].pen + 135);
}

TEST(SongStrip, AMelismaInsideAWordIsTheHyphensSpaceWithoutAnExtender) {
  // "spa-" held over two more notes before "la": one hyphen from "spa" to "la", no line.
  const Score score = score_of(
      4, {sung(note(2), "spa-"), sung(note(2), "_"), sung(note(2), "_"), sung(note(2), "la")});
  for (const bool pages : {false, true}) {
    SCOPED_TRACE(pages ? "pages" : "strip");
    RecordingCanvas canvas{RecordingCanvas::Images::skip};
    if (pages)
      draw_pages(canvas, score, PageSetup{}, "/app");
    else
      draw_score(canvas, score, "/app");
    std::vector<rec::Text> t;
    for (const rec::Text& x : texts(canvas))
      if (x.text == "spa" || x.text == "la") t.push_back(x);
    ASSERT_EQ(t.size(), 2u);
    std::vector<rec::Line> under;  // the syllables' lines: hyphens and extenders
    for (const DrawCall& call : canvas.drawn())
      if (const auto* l = std::get_if<rec::Line>(&call);
          l && l->y1 == l->y2 && l->y1 > t[0].y - t[0].size && l->y1 < t[0].y + t[0].size)
        under.push_back(*l);
    ASSERT_EQ(under.size(), 1u);
    EXPECT_GT(under[0].x1, t[0].x + serif_text_width("spa", kSyllableSize) / 2);
    EXPECT_LT(under[0].x2, t[1].x - serif_text_width("la", kSyllableSize) / 2);
    EXPECT_LE(under[0].x2 - under[0].x1, kHyphenLength);
  }
}

// Wide words and chords push their notes apart; narrow ones leave the spacing as it was.
TEST(SongStrip, RoomGrowsSoThatNothingCollides) {
  std::vector<Element> plain, narrow, wide;
  for (int i = 0; i < 12; ++i) {
    plain.push_back(note(1, 8));
    narrow.push_back(sung(note(1, 8), "a"));
    wide.push_back(
        sung(note(1, 8), i % 2 ? "nejkrásnější-" : "Ukolébavka,", i % 3 ? "" : "Ami7/G"));
  }
  const Cut base = cut_into_bars(score_of(4, plain));
  const Cut same = cut_into_bars(score_of(4, narrow));
  ASSERT_EQ(base.pieces.size(), same.pieces.size());
  for (std::size_t i = 0; i < base.pieces.size(); ++i)
    EXPECT_EQ(base.pieces[i].pen, same.pieces[i].pen) << i;

  const Score score = score_of(4, wide);
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  draw_score(canvas, score, "/app");
  const auto t = texts(canvas);
  for (const double y : {kSyllableBaseline, kChordBaseline}) {
    double right = -1e9;
    int n = 0;
    for (const rec::Text& x : t) {
      if (x.y != y) continue;
      const double half = serif_text_width(x.text, x.size) / 2;
      EXPECT_GE(x.x - half, right + kSongTextGap - 1) << x.text;
      right = x.x + half;
      if (y == kSyllableBaseline && n % 2 == 1) right += kHyphenLength;  // room for the hyphen
      ++n;
    }
    EXPECT_GT(n, 3);
  }
  EXPECT_GT(cut_into_bars(score).end, base.end);
  EXPECT_EQ(drawn_width(score), canvas.width());
}

// The strip goes on past the last note as far as its syllable or chord reaches, so neither is
// cut off at the strip's end (the window's last view, the PNG): it ended a margin after the last
// note, and a long last syllable ran out of the picture.
TEST(SongStrip, TheLastSyllableAndChordFitOnTheStrip) {
  for (const bool chord : {false, true}) {
    std::vector<Element> elements(60, note(2, 8));
    elements.back() =
        chord ? sung(note(2, 4), "", "Fismaj7/Cis") : sung(note(2, 4), "dlouhatánská");
    const Score score = score_of(4, elements);
    RecordingCanvas canvas{RecordingCanvas::Images::skip};
    draw_score(canvas, score, "/app");
    const auto t = texts(canvas);
    ASSERT_EQ(t.size(), 1u);
    const double right = t[0].x + serif_text_width(t[0].text, t[0].size) / 2;
    // As much room after it as after the last note.
    EXPECT_GE(canvas.width(), right + kWidthMargin) << t[0].text;
    EXPECT_GE(strip_width(cut_into_bars(score)), right + kWidthMargin) << t[0].text;
    EXPECT_EQ(drawn_width(score), canvas.width());
  }
}

TEST(SongStrip, TheWidthOfTheFacesTextsFromItsAdvances) {
  EXPECT_NEAR(serif_text_width("a", 1000), 563 * 1.05, 0.01);
  EXPECT_GT(serif_text_width("Šla", 240), serif_text_width("la", 240));
  EXPECT_EQ(serif_text_width("", 240), 0);
}

TEST(SongPages, TitleCentredAuthorRightAlignedWordsOnTheSystems) {
  std::vector<Element> elements;
  for (int i = 0; i < 120; ++i)
    elements.push_back(sung(note(2, 14), i % 2 ? "la" : "Hej-", i % 8 ? "" : "C"));
  Score score = score_of(4, elements);
  score.nazev = "Pec nám spadla";
  score.autor = "lidová";
  PageSetup setup;
  setup.title = "soubor";
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  draw_pages(canvas, score, setup, "/app");
  const auto t = texts(canvas);
  ASSERT_GE(t.size(), 3u);
  const PageLayout layout = lay_out_pages(cut_into_bars(score), song_setup(score, setup));
  EXPECT_EQ(t[0].text, "Pec nám spadla");
  EXPECT_EQ(t[0].align, TextAlign::centre);
  EXPECT_EQ(t[0].x, layout.width / 2);
  EXPECT_EQ(t[1].text, "lidová");
  EXPECT_EQ(t[1].align, TextAlign::right);
  EXPECT_EQ(t[1].x, layout.width - layout.margin);
  EXPECT_GT(t[1].y, t[0].y);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const rec::Text& x) { return x.text == "la"; }),
            60);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const rec::Text& x) { return x.text == "C"; }),
            15);
  // The systems stand further apart than without words, and the first below the author.
  Score bare = score;
  for (Element& e : bare.elements) e.text = {};
  const PageLayout plain = lay_out_pages(cut_into_bars(bare), setup);
  ASSERT_GE(layout.pages[0].systems.size(), 2u);
  ASSERT_GE(plain.pages[0].systems.size(), 2u);
  const auto gap = [](const PageLayout& l) {
    return l.pages[0].systems[1].top - l.pages[0].systems[0].top;
  };
  EXPECT_NEAR(gap(plain), kSystemDistance, 1e-6);
  EXPECT_NEAR(gap(layout),
              kSystemDistance + (kSystemTop - kChordTop) + (kSyllableBottom - kSystemBottom), 1e-6);
  EXPECT_GE(layout.pages[0].systems[0].top + kChordTop, t[1].y);
  // Every text of a system stays inside the page's margins.
  for (const rec::Text& x : t) {
    const double half = x.align == TextAlign::centre ? serif_text_width(x.text, x.size) / 2 : 0;
    EXPECT_GE(x.x - half, layout.margin - 100) << x.text;
    EXPECT_LE(x.x + half, layout.width - layout.margin + 200) << x.text;
  }
}

// Pages space by duration, not as the strip does: words on eighths still keep apart there.
TEST(SongPages, WordsAndChordsDoNotCollideOnThePages) {
  std::vector<Element> elements;
  for (int i = 0; i < 48; ++i)
    elements.push_back(sung(note(1, 8), i % 2 ? "krás-" : "Ukolé-", i % 4 ? "" : "Ami7/G"));
  const Score score = score_of(4, elements);
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  draw_pages(canvas, score, PageSetup{}, "/app");
  std::map<double, std::vector<rec::Text>> rows;  // the words and the chords of each system
  for (const rec::Text& x : texts(canvas))
    if (x.align == TextAlign::centre && x.size == kSyllableSize) rows[x.y].push_back(x);
  ASSERT_GE(rows.size(), 2u);
  for (auto& [y, row] : rows) {
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    for (std::size_t i = 1; i < row.size(); ++i)
      EXPECT_GE(row[i].x - serif_text_width(row[i].text, row[i].size) / 2,
                row[i - 1].x + serif_text_width(row[i - 1].text, row[i - 1].size) / 2)
          << row[i - 1].text << " / " << row[i].text << " at y " << y;
  }
}

TEST(SongPages, ALongTitleAndAuthorGoOnInLinesInsideTheMargins) {
  Score score = score_of(4, std::vector<Element>(40, sung(note(2, 8), "la", "")));
  score.nazev =
      "Ach synku, synku, doma-li jsi? Velmi dlouhý název písně, aby se ukázalo, zda se vejde";
  score.autor =
      "lidová z Moravy, upravil Jan Novák-Veselý, sbírka písní pro školy a pěvecké "
      "sbory, druhé vydání, Praha";
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  draw_pages(canvas, score, PageSetup{}, "/app");
  const PageLayout layout = lay_out_pages(cut_into_bars(score), song_setup(score, PageSetup{}));
  std::string title, author;
  double last_y = 0;
  for (const rec::Text& x : texts(canvas)) {
    if (x.size != kTitleSize && x.size != kAuthorSize) continue;
    std::string& whole = x.size == kTitleSize ? title : author;
    whole += (whole.empty() ? "" : " ") + x.text;
    const double width = serif_text_width(x.text, x.size);
    const double left = x.align == TextAlign::centre ? x.x - width / 2 : x.x - width;
    EXPECT_GE(left, layout.margin - 1e-6) << x.text;
    EXPECT_LE(left + width, layout.width - layout.margin + 1e-6) << x.text;
    EXPECT_GT(x.y, last_y) << x.text;  // one line under the other
    last_y = x.y;
  }
  EXPECT_EQ(title, score.nazev);
  EXPECT_EQ(author, score.autor);
  EXPECT_GE(layout.title_lines, 2u);
  EXPECT_GE(layout.author_lines, 2u);
  // The first system's chords and glyphs stand below the last line.
  EXPECT_GE(layout.pages[0].systems[0].top + kSystemTop, last_y);
}

TEST(SongPages, WithoutWordsThePagesAreDrawnAsBefore) {
  const Score score = score_of(4, std::vector<Element>(100, note(2, 14)));
  PageSetup setup;
  setup.title = "píseň";
  RecordingCanvas a{RecordingCanvas::Images::skip};
  draw_pages(a, score, setup, "/app");
  const PageLayout layout = lay_out_pages(cut_into_bars(score), setup);
  EXPECT_EQ(layout.pages[0].systems[0].top, layout.margin + kTitleBlock - kSystemTop);
  // No text where words and chords would stand.
  for (const System& system : layout.pages[0].systems)
    for (const rec::Text& t : texts(a))
      EXPECT_TRUE(t.y != system.top + kSyllableBaseline && t.y != system.top + kChordBaseline)
          << t.text;
}

}  // namespace
}  // namespace ruvy
