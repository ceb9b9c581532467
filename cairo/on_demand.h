/*
 * Redirects C library calls by macro: a function name listed below becomes a function-like macro
 * that hands RUVY_ON_DEMAND_CALL the accessor of its library, the plain name and the arguments.
 * Each accessor holds one OnDemandLibrary object, made when control first reaches it and shared by
 * the sources that include this header. The library headers must stay ahead of the macros, and a
 * source must include them ahead of this header, or their prototypes would be rewritten as calls.
 * A library function with no macro here still compiles, but refers to the library's symbol
 * directly.
 */
#pragma once

// cairo, and Pango with fontconfig for text, opened the first time a picture is drawn: with what
// they pull in (X11, GLib, HarfBuzz, about forty libraries) they would otherwise be loaded by every
// run of the command line, --version and --save included. After this header (included last, in
// this folder's and pdf/'s sources only) their calls go through the functions the loader
// (score/on_demand.h) finds in each library, named by the SONAMEs the build read.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "render/canvas.h"
#include "score/on_demand.h"

namespace ruvy::cairo_detail {

// A static local of an inline function is one object for all including sources, and the language
// makes concurrent first calls wait for its construction. The macros pass this function by its
// full name and without calling it, so they work from inside any namespace.
inline const OnDemandLibrary<RenderError>& cairo() {
  // The SONAME must come from the build as a macro: without it every source including this header
  // fails to compile, even one that draws nothing. The two Czech texts say that the library cannot
  // be loaded and that something is missing in it; both end in a space, so that a detail can
  // follow.
  static const OnDemandLibrary<RenderError> library(
      RUVY_CAIRO_SONAME, "Nelze načíst knihovnu cairo: ", "V knihovně cairo chybí ");
  return library;
}

// In the serif text code only serif_font_map comes here, so lines that shape_simple can handle do
// not reach this accessor.
inline const OnDemandLibrary<RenderError>& fontconfig() {
  static const OnDemandLibrary<RenderError> library(
      RUVY_FONTCONFIG_SONAME, "Nelze načíst knihovnu fontconfig: ", "V knihovně fontconfig chybí ");
  return library;
}

// The FT_Face that direct_face opens through this library is handed to cairo, so the SONAME has to
// name the same FreeType that cairo itself uses.
inline const OnDemandLibrary<RenderError>& freetype() {
  static const OnDemandLibrary<RenderError> library(
      RUVY_FREETYPE_SONAME, "Nelze načíst knihovnu FreeType: ", "V knihovně FreeType chybí ");
  return library;
}

// Serves the direct path of the serif text: direct_face, make_sized_font, shaping_language and
// shape_into.
inline const OnDemandLibrary<RenderError>& harfbuzz() {
  static const OnDemandLibrary<RenderError> library(
      RUVY_HARFBUZZ_SONAME, "Nelze načíst knihovnu HarfBuzz: ", "V knihovně HarfBuzz chybí ");
  return library;
}

// Needed just to release Pango's objects. They are GObjects, so this has to be the GObject library
// Pango itself runs on.
inline const OnDemandLibrary<RenderError>& gobject() {
  static const OnDemandLibrary<RenderError> library(
      RUVY_GOBJECT_SONAME, "Nelze načíst knihovnu GObject: ", "V knihovně GObject chybí ");
  return library;
}

// Holds Pango's core: contexts, layouts, font descriptions and shaping. Drawing on cairo and the
// fontconfig font map are exported by libraries of their own, so a new macro must name the
// accessor of the library that exports the function, whatever its prefix suggests.
inline const OnDemandLibrary<RenderError>& pango() {
  static const OnDemandLibrary<RenderError> library(
      RUVY_PANGO_SONAME, "Nelze načíst knihovnu Pango: ", "V knihovně Pango chybí ");
  return library;
}

inline const OnDemandLibrary<RenderError>& pangocairo() {
  static const OnDemandLibrary<RenderError> library(
      RUVY_PANGOCAIRO_SONAME, "Nelze načíst knihovnu PangoCairo: ", "V knihovně PangoCairo chybí ");
  return library;
}

// Takes the FcConfig made through fontconfig() above, so both must work with the same fontconfig
// library.
inline const OnDemandLibrary<RenderError>& pangoft2() {
  static const OnDemandLibrary<RenderError> library(
      RUVY_PANGOFT2_SONAME, "Nelze načíst knihovnu PangoFT2: ", "V knihovně PangoFT2 chybí ");
  return library;
}

}  // namespace ruvy::cairo_detail

// A macro's name is not expanded again inside its own expansion, so cairo_arc reaches
// RUVY_ON_DEMAND_CALL as the function's name. Only a name followed by a parenthesis is replaced:
// taking a function's address goes past the loader.
#define cairo_arc(...) RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_arc, __VA_ARGS__)
#define cairo_arc_negative(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_arc_negative, __VA_ARGS__)
#define cairo_close_path(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_close_path, __VA_ARGS__)
#define cairo_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_create, __VA_ARGS__)
#define cairo_curve_to(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_curve_to, __VA_ARGS__)
#define cairo_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_destroy, __VA_ARGS__)
#define cairo_fill(...) RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_fill, __VA_ARGS__)
#define cairo_fill_preserve(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_fill_preserve, __VA_ARGS__)
// Called without arguments, which leaves __VA_ARGS__ empty; RUVY_ON_DEMAND_CALL has to accept
// that, as it does for FcConfigCreate, pango_font_description_new and hb_buffer_create.
#define cairo_font_options_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_font_options_create, __VA_ARGS__)
#define cairo_font_options_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_font_options_destroy, __VA_ARGS__)
// Both text paths, make_sized_font and SerifText::set, turn metric hinting off. The cache of
// shaped lines relies on it: its key is the text and the size alone, which would not do if
// advances changed with the scale of the surface.
#define cairo_font_options_set_hint_metrics(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_font_options_set_hint_metrics, __VA_ARGS__)
#define cairo_font_options_set_hint_style(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_font_options_set_hint_style, __VA_ARGS__)
// The pattern returned still belongs to the context, so the caller must not release it.
#define cairo_get_source(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_get_source, __VA_ARGS__)
#define cairo_identity_matrix(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_identity_matrix, __VA_ARGS__)
#define cairo_image_surface_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_image_surface_create, __VA_ARGS__)
// The surface draws straight into the caller's pixels, which must outlive it.
#define cairo_image_surface_create_for_data(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_image_surface_create_for_data, __VA_ARGS__)
// Direct access to pixels needs cairo_surface_flush before it, and cairo_surface_mark_dirty or its
// rectangle form after writing, or cairo may work from stale contents.
#define cairo_image_surface_get_data(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_image_surface_get_data, __VA_ARGS__)
#define cairo_image_surface_get_format(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_image_surface_get_format, __VA_ARGS__)
#define cairo_image_surface_get_height(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_image_surface_get_height, __VA_ARGS__)
// Rows must be stepped by this value and not by the width: cairo pads rows to four bytes, so an
// 8-bit mask 5 pixels wide has a stride of 8.
#define cairo_image_surface_get_stride(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_image_surface_get_stride, __VA_ARGS__)
#define cairo_image_surface_get_width(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_image_surface_get_width, __VA_ARGS__)
#define cairo_line_to(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_line_to, __VA_ARGS__)
#define cairo_mask_surface(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_mask_surface, __VA_ARGS__)
#define cairo_move_to(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_move_to, __VA_ARGS__)
#define cairo_new_path(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_new_path, __VA_ARGS__)
#define cairo_paint(...) RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_paint, __VA_ARGS__)
#define cairo_pattern_set_filter(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_pattern_set_filter, __VA_ARGS__)
// The write callback and its closure must stay valid until the surface is finished, since output
// can still be written then.
#define cairo_pdf_surface_create_for_stream(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_pdf_surface_create_for_stream, __VA_ARGS__)
#define cairo_pdf_surface_set_metadata(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_pdf_surface_set_metadata, __VA_ARGS__)
#define cairo_recording_surface_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_recording_surface_create, __VA_ARGS__)
#define cairo_rectangle(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_rectangle, __VA_ARGS__)
#define cairo_restore(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_restore, __VA_ARGS__)
#define cairo_save(...) RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_save, __VA_ARGS__)
#define cairo_scale(...) RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_scale, __VA_ARGS__)
#define cairo_set_antialias(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_antialias, __VA_ARGS__)
#define cairo_set_fill_rule(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_fill_rule, __VA_ARGS__)
#define cairo_new_sub_path(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_new_sub_path, __VA_ARGS__)
#define cairo_set_line_cap(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_line_cap, __VA_ARGS__)
#define cairo_set_line_join(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_line_join, __VA_ARGS__)
#define cairo_set_line_width(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_line_width, __VA_ARGS__)
#define cairo_set_operator(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_operator, __VA_ARGS__)
#define cairo_set_source_rgb(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_source_rgb, __VA_ARGS__)
#define cairo_set_source_surface(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_source_surface, __VA_ARGS__)
#define cairo_show_page(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_show_page, __VA_ARGS__)
// An error sticks to the context and later drawing on it does nothing, so one check after a series
// of calls finds a failure anywhere in it.
#define cairo_status(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_status, __VA_ARGS__)
#define cairo_status_to_string(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_status_to_string, __VA_ARGS__)
#define cairo_stroke(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_stroke, __VA_ARGS__)
#define cairo_surface_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_surface_destroy, __VA_ARGS__)
// For a PDF stream this writes out what remains, so the status is worth reading after it and not
// just before.
#define cairo_surface_finish(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_surface_finish, __VA_ARGS__)
#define cairo_surface_flush(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_surface_flush, __VA_ARGS__)
#define cairo_surface_mark_dirty_rectangle(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_surface_mark_dirty_rectangle, __VA_ARGS__)
#define cairo_surface_mark_dirty(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_surface_mark_dirty, __VA_ARGS__)
// Adds an owner, which needs a cairo_surface_destroy of its own.
#define cairo_surface_reference(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_surface_reference, __VA_ARGS__)
// Creating a surface gives an error object and not null on failure, so this is the test to make.
#define cairo_surface_status(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_surface_status, __VA_ARGS__)
#define cairo_translate(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_translate, __VA_ARGS__)
// The glyphs of pages as one font (cairo/cairo_canvas.cpp).
#define cairo_font_face_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_font_face_destroy, __VA_ARGS__)
// Can tie data to the face with a function to free it, for what must live as long as cairo holds
// the face.
#define cairo_font_face_set_user_data(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_font_face_set_user_data, __VA_ARGS__)
#define cairo_set_font_face(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_font_face, __VA_ARGS__)
#define cairo_set_font_matrix(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_font_matrix, __VA_ARGS__)
#define cairo_set_font_options(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_font_options, __VA_ARGS__)
// The clusters must add up to all the bytes and all the glyphs passed. An "a", a soft hyphen and a
// "b" are 4 bytes in UTF-8: shape_into gives clusters of 1, 2 and 1 bytes with 1, 0 and 1 glyphs,
// which matches the two glyphs drawn.
#define cairo_show_text_glyphs(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_show_text_glyphs, __VA_ARGS__)
#define FT_Outline_EmboldenXY(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::freetype, FT_Outline_EmboldenXY, __VA_ARGS__)
// Given the truncated size, so that cairo's glyphs match HarfBuzz's advances: 12.3 becomes 12595
// units, and 12595 / 1024 is about 12.2998.
#define cairo_matrix_init_scale(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_matrix_init_scale, __VA_ARGS__)
// When this fails, serif_font_map drops the configuration and keeps a null map for the rest of the
// process, so SerifText::set throws each time it has no layout yet.
#define FcConfigAppFontAddFile(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::fontconfig, FcConfigAppFontAddFile, __VA_ARGS__)
#define FcConfigCreate(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::fontconfig, FcConfigCreate, __VA_ARGS__)
#define FcConfigDestroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::fontconfig, FcConfigDestroy, __VA_ARGS__)
// Reached only if own_fontconfig was called before the first use of serif_font_map; the map is
// built once, so setting the flag later changes nothing.
#define FcConfigSetCurrent(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::fontconfig, FcConfigSetCurrent, __VA_ARGS__)
// SerifText's destructor calls this for the layout and the context only if they were made, so an
// object that drew just simple text does not touch GObject.
#define g_object_unref(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::gobject, g_object_unref, __VA_ARGS__)
// Set to FALSE for the serif layout, so that Pango keeps fractional advances, as the direct path
// does.
#define pango_context_set_round_glyph_positions(...)                                        \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_context_set_round_glyph_positions, \
                      __VA_ARGS__)
#define pango_font_description_free(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_font_description_free, __VA_ARGS__)
#define pango_font_description_new(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_font_description_new, __VA_ARGS__)
// Takes Pango units and not points, so no resolution enters into it: a size of 12.5 is passed as
// 12800.
#define pango_font_description_set_absolute_size(...)                                        \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_font_description_set_absolute_size, \
                      __VA_ARGS__)
#define pango_font_description_set_family(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_font_description_set_family, __VA_ARGS__)
#define pango_font_map_create_context(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_font_map_create_context, __VA_ARGS__)
// A layout keeps its computed lines, so SerifText::set calls this after
// pango_cairo_update_context; otherwise it could go on using lines made for the earlier context.
#define pango_layout_context_changed(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_layout_context_changed, __VA_ARGS__)
// pango_cairo_show_layout draws from the layout's top left corner while SerifText::show is given a
// baseline, so the baseline's depth is subtracted: y 100 with a baseline at 13.5 starts the layout
// at 86.5.
#define pango_layout_get_baseline(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_layout_get_baseline, __VA_ARGS__)
#define pango_layout_get_extents(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_layout_get_extents, __VA_ARGS__)
#define pango_layout_new(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_layout_new, __VA_ARGS__)
#define pango_layout_set_font_description(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_layout_set_font_description, __VA_ARGS__)
#define pango_layout_set_text(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_layout_set_text, __VA_ARGS__)
#define pango_cairo_context_set_font_options(...)                                             \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pangocairo, pango_cairo_context_set_font_options, \
                      __VA_ARGS__)
// serif_font_map must ask for the FreeType kind, because it then casts the map to PangoFcFontMap
// to give it a configuration. The result can be null.
#define pango_cairo_font_map_new_for_font_type(...)                                             \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pangocairo, pango_cairo_font_map_new_for_font_type, \
                      __VA_ARGS__)
#define pango_font_map_load_font(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_font_map_load_font, __VA_ARGS__)
#define pango_glyph_string_new(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_glyph_string_new, __VA_ARGS__)
#define pango_glyph_string_free(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_glyph_string_free, __VA_ARGS__)
#define pango_glyph_string_extents(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_glyph_string_extents, __VA_ARGS__)
#define pango_item_new(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_item_new, __VA_ARGS__)
#define pango_item_free(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_item_free, __VA_ARGS__)
#define pango_shape_with_flags(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_shape_with_flags, __VA_ARGS__)
#define pango_context_get_language(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pango, pango_context_get_language, __VA_ARGS__)
#define pango_cairo_show_glyph_item(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pangocairo, pango_cairo_show_glyph_item, __VA_ARGS__)
// The scaled font stays the property of the Pango font, unlike one from cairo_scaled_font_create,
// which the caller must destroy.
#define pango_cairo_font_get_scaled_font(...)                                             \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pangocairo, pango_cairo_font_get_scaled_font, \
                      __VA_ARGS__)
#define cairo_set_scaled_font(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_set_scaled_font, __VA_ARGS__)
#define pango_cairo_show_layout(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pangocairo, pango_cairo_show_layout, __VA_ARGS__)
#define pango_cairo_update_context(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pangocairo, pango_cairo_update_context, __VA_ARGS__)
#define pango_fc_font_map_set_config(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::pangoft2, pango_fc_font_map_set_config, __VA_ARGS__)
// Latin text without Pango (cairo/serif_text.cpp).
#define cairo_ft_font_face_create_for_ft_face(...)                                        \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_ft_font_face_create_for_ft_face, \
                      __VA_ARGS__)
// Cairo reports a failed face through its status and not by null. On failure direct_face releases
// all it has opened and returns null, and text then goes through Pango.
#define cairo_font_face_status(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_font_face_status, __VA_ARGS__)
// The fonts made here stay in the shape cache, and each shaped line borrows its font's pointer.
// Clearing the lines is therefore harmless to the fonts, but destroying a font would leave its
// lines dangling.
#define cairo_scaled_font_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_scaled_font_create, __VA_ARGS__)
#define cairo_scaled_font_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_scaled_font_destroy, __VA_ARGS__)
#define cairo_scaled_font_status(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_scaled_font_status, __VA_ARGS__)
#define cairo_matrix_init_identity(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::cairo, cairo_matrix_init_identity, __VA_ARGS__)
// Zero means success for this and FT_New_Memory_Face, and direct_face chains them with || so that
// the first failure stops the rest.
#define FT_Init_FreeType(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::freetype, FT_Init_FreeType, __VA_ARGS__)
#define FT_Done_FreeType(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::freetype, FT_Done_FreeType, __VA_ARGS__)
// The face reads the caller's bytes without copying them, so the HarfBuzz blob has to outlive it.
// That is why direct_face, on failure, closes the face, then the library, and the blob last.
#define FT_New_Memory_Face(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::freetype, FT_New_Memory_Face, __VA_ARGS__)
#define FT_Done_Face(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::freetype, FT_Done_Face, __VA_ARGS__)
// A file that cannot be read gives an empty blob and not null, hence the test for length 0 in
// direct_face.
#define hb_blob_create_from_file(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_blob_create_from_file, __VA_ARGS__)
#define hb_blob_get_data(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_blob_get_data, __VA_ARGS__)
#define hb_blob_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_blob_destroy, __VA_ARGS__)
#define hb_face_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_face_create, __VA_ARGS__)
#define hb_face_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_face_destroy, __VA_ARGS__)
#define hb_font_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_font_create, __VA_ARGS__)
#define hb_font_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_font_destroy, __VA_ARGS__)
// With the scale at size * 1024, positions come back in 1/1024 units and shape_into divides by the
// same number; the two must change together.
#define hb_font_set_scale(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_font_set_scale, __VA_ARGS__)
// Expects the tag already cut: shaping_language turns "cs_CZ.UTF-8" into "cs_CZ". The result is
// HarfBuzz's own and is not freed.
#define hb_language_from_string(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_language_from_string, __VA_ARGS__)
#define hb_buffer_create(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_create, __VA_ARGS__)
#define hb_buffer_destroy(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_destroy, __VA_ARGS__)
#define hb_buffer_set_direction(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_set_direction, __VA_ARGS__)
// Latin is set when simple_text saw a letter, so "C7" is shaped as Latin and "12" as common
// script.
#define hb_buffer_set_script(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_set_script, __VA_ARGS__)
#define hb_buffer_set_language(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_set_language, __VA_ARGS__)
// This level keeps characters in clusters of their own and in text order, so shape_into can take a
// cluster's length as the distance to the next one.
#define hb_buffer_set_cluster_level(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_set_cluster_level, __VA_ARGS__)
#define hb_buffer_set_flags(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_set_flags, __VA_ARGS__)
// Must differ from glyph 0, which shape_into takes as a character the face lacks, giving up the
// whole line.
#define hb_buffer_set_invisible_glyph(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_set_invisible_glyph, __VA_ARGS__)
// Cluster values are byte offsets into the text: "čas" has clusters at 0, 2 and 3, so their
// lengths are 2, 1 and 1.
#define hb_buffer_add_utf8(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_add_utf8, __VA_ARGS__)
#define hb_shape(...) RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_shape, __VA_ARGS__)
// The array belongs to the buffer, as does that of the positions, so shape_into copies what it
// needs before destroying the buffer.
#define hb_buffer_get_glyph_infos(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_get_glyph_infos, __VA_ARGS__)
// HarfBuzz's y axis points up and cairo's down, so shape_into negates the y offset.
#define hb_buffer_get_glyph_positions(...) \
  RUVY_ON_DEMAND_CALL(::ruvy::cairo_detail::harfbuzz, hb_buffer_get_glyph_positions, __VA_ARGS__)
