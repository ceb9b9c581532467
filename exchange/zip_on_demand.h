#pragma once

// libzip, opened the first time a compressed MusicXML file is read or written: it and the
// libraries it needs (crypto, bzip2) would otherwise be loaded by every run of the program,
// doubling the start of a --save. After this header (included last, in one source file only)
// the zip_* calls go through the functions the loader (score/on_demand.h) finds in libzip.
#include <zip.h>

#include <stdexcept>

#include "score/on_demand.h"

#ifndef RUVY_LIBZIP_SONAME
#error "RUVY_LIBZIP_SONAME comes from the build (exchange/CMakeLists.txt)"
#endif

namespace ruvy::exchange::zip_detail {

inline const OnDemandLibrary<std::runtime_error>& library() {
  static const OnDemandLibrary<std::runtime_error> libzip(
      RUVY_LIBZIP_SONAME, "Nelze načíst knihovnu " RUVY_LIBZIP_SONAME ": ",
      "V knihovně libzip chybí ");
  return libzip;
}

}  // namespace ruvy::exchange::zip_detail

// Macros, because a function of the same name would lose to libzip's own, which
// argument-dependent lookup finds through libzip's types.
#define RUVY_ZIP_CALL(name, ...) \
  RUVY_ON_DEMAND_CALL(::ruvy::exchange::zip_detail::library, name, __VA_ARGS__)
#define zip_close(...) RUVY_ZIP_CALL(zip_close, __VA_ARGS__)
#define zip_discard(...) RUVY_ZIP_CALL(zip_discard, __VA_ARGS__)
#define zip_error_fini(...) RUVY_ZIP_CALL(zip_error_fini, __VA_ARGS__)
#define zip_error_init(...) RUVY_ZIP_CALL(zip_error_init, __VA_ARGS__)
#define zip_fclose(...) RUVY_ZIP_CALL(zip_fclose, __VA_ARGS__)
#define zip_file_add(...) RUVY_ZIP_CALL(zip_file_add, __VA_ARGS__)
#define zip_fopen_index(...) RUVY_ZIP_CALL(zip_fopen_index, __VA_ARGS__)
#define zip_fread(...) RUVY_ZIP_CALL(zip_fread, __VA_ARGS__)
#define zip_get_name(...) RUVY_ZIP_CALL(zip_get_name, __VA_ARGS__)
#define zip_get_num_entries(...) RUVY_ZIP_CALL(zip_get_num_entries, __VA_ARGS__)
#define zip_name_locate(...) RUVY_ZIP_CALL(zip_name_locate, __VA_ARGS__)
#define zip_open(...) RUVY_ZIP_CALL(zip_open, __VA_ARGS__)
#define zip_open_from_source(...) RUVY_ZIP_CALL(zip_open_from_source, __VA_ARGS__)
#define zip_set_file_compression(...) RUVY_ZIP_CALL(zip_set_file_compression, __VA_ARGS__)
#define zip_source_buffer(...) RUVY_ZIP_CALL(zip_source_buffer, __VA_ARGS__)
#define zip_source_buffer_create(...) RUVY_ZIP_CALL(zip_source_buffer_create, __VA_ARGS__)
#define zip_source_close(...) RUVY_ZIP_CALL(zip_source_close, __VA_ARGS__)
#define zip_source_free(...) RUVY_ZIP_CALL(zip_source_free, __VA_ARGS__)
#define zip_source_keep(...) RUVY_ZIP_CALL(zip_source_keep, __VA_ARGS__)
#define zip_source_open(...) RUVY_ZIP_CALL(zip_source_open, __VA_ARGS__)
#define zip_source_read(...) RUVY_ZIP_CALL(zip_source_read, __VA_ARGS__)
#define zip_source_stat(...) RUVY_ZIP_CALL(zip_source_stat, __VA_ARGS__)
