#include "cairo/strip_image.h"

#include <algorithm>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cairo/cairo_canvas.h"
#include "render/layout.h"
#include "render/painter.h"
#include "render/pieces.h"

// Last: the cairo calls below go through the loader.
#include "cairo/on_demand.h"

namespace ruvy {

namespace {

// Device pixels per strip: narrow strips stay in the caches and need fewer fresh pages, but
// every strip walks the whole cut, so a long picture takes wide ones, as many as the widest
// would make, or eight.
constexpr int kNarrowStripPx = 2048, kWideStripPx = 8192;
constexpr int kStripsOfNarrow = 8;

// Grey as it is, a colour by the usual weights of red, green and blue. This touches every pixel
// of the picture, and nearly all are grey (the notes are black on white): a run of pixels that
// are all grey is copied as it is, sixteen at a time in vector instructions.
std::uint8_t grey_of(std::uint32_t p) {
  const std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
  return static_cast<std::uint8_t>(r == b && g == b ? b : (r * 11 + g * 16 + b * 5) / 32);
}

}  // namespace

void rgb_row_to_grey(const std::uint32_t* row, std::uint8_t* grey, int columns) {
  constexpr int kRun = 16;
  int x = 0;
#if defined(__SSE2__)
  // Sixteen pixels a step: their blue bytes packed into sixteen greys where red, green and
  // blue are equal throughout, which is nearly everywhere. Written out, so that the four
  // vectors stay in registers.
  const __m128i low_two = _mm_set1_epi32(0xffff), low = _mm_set1_epi32(0xff);
  const __m128i zero = _mm_setzero_si128();
  for (; x + kRun <= columns; x += kRun) {
    const auto* in = reinterpret_cast<const __m128i*>(row + x);
    const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
    // Red against green and green against blue, in each pixel's two low bytes.
    const __m128i differs = _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, _mm_srli_epi32(a, 8)),
                                                      _mm_xor_si128(b, _mm_srli_epi32(b, 8))),
                                         _mm_or_si128(_mm_xor_si128(c, _mm_srli_epi32(c, 8)),
                                                      _mm_xor_si128(d, _mm_srli_epi32(d, 8))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(differs, low_two), zero)) == 0xffff) {
      const __m128i first = _mm_packs_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low));
      const __m128i second = _mm_packs_epi32(_mm_and_si128(c, low), _mm_and_si128(d, low));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + x), _mm_packus_epi16(first, second));
    } else {
      for (int i = 0; i < kRun; ++i) grey[x + i] = grey_of(row[x + i]);
    }
  }
#else
  for (; x + kRun <= columns; x += kRun) {
    std::uint32_t differs = 0;  // red, green and blue unequal somewhere
    for (int i = 0; i < kRun; ++i) differs |= (row[x + i] ^ (row[x + i] >> 8)) & 0xffff;
    if (differs == 0) {
      for (int i = 0; i < kRun; ++i) grey[x + i] = static_cast<std::uint8_t>(row[x + i]);
    } else {
      for (int i = 0; i < kRun; ++i) grey[x + i] = grey_of(row[x + i]);
    }
  }
#endif
  for (; x < columns; ++x) grey[x] = grey_of(row[x]);
}

void grey_row_to_grey(const std::uint32_t* row, std::uint8_t* grey, int columns) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi32(0xff);
  for (; x + 16 <= columns; x += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(row + x);
    const __m128i first = _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(in), low),
                                          _mm_and_si128(_mm_loadu_si128(in + 1), low));
    const __m128i second = _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(in + 2), low),
                                           _mm_and_si128(_mm_loadu_si128(in + 3), low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + x), _mm_packus_epi16(first, second));
  }
#endif
  for (; x < columns; ++x) grey[x] = static_cast<std::uint8_t>(row[x]);
}

GreyPicture strip_picture(const Score& score, const std::string& app_dir, int scale) {
  scale = std::max(scale, 1);
  const Cut cut = cut_partial(score);
  GreyPicture out;
  const int width_px = width_to_px(drawn_width(score));
  out.width = width_px * scale;
  out.height = kRasterHeightPx * scale;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));

  const long long device_width = static_cast<long long>(width_px) * scale;
  const int strip_device_px = static_cast<int>(std::clamp<long long>(
      (device_width + kStripsOfNarrow - 1) / kStripsOfNarrow, kNarrowStripPx, kWideStripPx));
  const int strip_px = std::max(1, strip_device_px / scale);  // canvas pixels per strip
  const int strip_device = std::min(strip_px, std::max(width_px, 1)) * scale;
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, strip_device, out.height),
      [](cairo_surface_t* s) { cairo_surface_destroy(s); });
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  // One canvas for every strip, its glyphs read and their twins drawn once for the picture.
  CairoCanvas canvas(surface.get(), View{0, static_cast<double>(scale)});
  Painter painter(canvas, app_dir);
  canvas.clear();
  painter.begin_pass();
  // Every image first, so a missing one fails the picture before anything is drawn, and the
  // cut's own error after it, as a whole pass meets them.
  painter.ask_images(cut.time.beats, cut.time.unit, cut.tonina, cut.pieces);
  if (cut.error) throw RenderError(*cut.error);
  canvas.hold_glyphs(true);
  for (int x0 = 0; x0 < width_px; x0 += strip_px) {
    canvas.set_view(View{x0 * kRasterTwipsPerPx, static_cast<double>(scale)});
    canvas.clear();
    // Each strip paints only what reaches into it, the same pixels as a whole pass there: a
    // whole pass would walk every piece and shape every syllable for every strip.
    paint_cut_view(painter, cut, x0 * kRasterTwipsPerPx, (x0 + strip_px) * kRasterTwipsPerPx);
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const int columns = std::min(strip_px, width_px - x0) * scale;
    // Black ink on white, every glyph bitmap grey: the strip is grey by construction, and the
    // check of every pixel is skipped.
    const auto to_grey = canvas.may_be_coloured() ? rgb_row_to_grey : grey_row_to_grey;
    for (int y = 0; y < out.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
      std::uint8_t* grey = &out.pixels[static_cast<std::size_t>(y) * out.width +
                                       static_cast<std::size_t>(x0) * scale];
      to_grey(row, grey, columns);
    }
  }
  return out;
}

}  // namespace ruvy
