#include "pdf/pdf_export.h"

#include <exception>
#include <memory>
#include <string_view>

#include "cairo/cairo_canvas.h"

// Last: the cairo calls below go through the loader.
#include "cairo/on_demand.h"

namespace ruvy {

namespace {

// A sink that keeps the bytes, for pdf_document.
class StringSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  const std::string& path() const override { return empty_; }
  std::string text;

 private:
  std::string empty_;
};

struct Stream {
  ByteSink& out;
  std::exception_ptr error;
};

cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto& stream = *static_cast<Stream*>(closure);
  if (stream.error) return CAIRO_STATUS_WRITE_ERROR;
  try {
    stream.out.write(std::string_view(reinterpret_cast<const char*>(data), length));
  } catch (...) {
    stream.error = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void write_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir,
               ByteSink& out) {
  constexpr double kPointsPerMm = 72 / kMmPerInch;
  const double width = setup.paper_width_mm * kPointsPerMm;
  const double height = setup.paper_height_mm * kPointsPerMm;
  Stream stream{out, nullptr};
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_pdf_surface_create_for_stream(write_bytes, &stream, width, height),
      [](cairo_surface_t* s) { cairo_surface_destroy(s); });
  const PageSetup song = song_setup(score, setup);
  if (!song.title.empty())
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, song.title.c_str());
  if (!song.author.empty())
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, song.author.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Ruvy");
  {
    const auto canvas = CairoCanvas::pages(surface.get(), width, height);
    draw_pages(*canvas, score, setup, app_dir);
    canvas->finish();
  }
  cairo_surface_finish(surface.get());
  if (stream.error) std::rethrow_exception(stream.error);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw RenderError("Nelze vytvořit stránky PDF: " +
                      std::string(cairo_status_to_string(cairo_surface_status(surface.get()))));
}

std::string pdf_document(const Score& score, const PageSetup& setup, const std::string& app_dir) {
  StringSink sink;
  write_pdf(score, setup, app_dir, sink);
  return std::move(sink.text);
}

}  // namespace ruvy
