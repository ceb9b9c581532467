#pragma once

// libzip, opened the first time a compressed MusicXML file is read or written: it and the
// libraries it needs (crypto, bzip2) would otherwise be loaded by every run of the program,
// doubling the start of a --save. After this header (included last, in one source file only)
// the zip_* calls go through the functions the loader finds in libzip.
#include <dlfcn.h>
#include <zip.h>

#include <stdexcept>
#include <string>

namespace ruvy::exchange {

namespace zip_detail {

inline void* library() {
  static void* handle = dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw std::runtime_error(std::string("Nelze načíst knihovnu libzip.so.4: ") +
                             (why ? why : "neznámá chyba"));
  }
  return handle;
}

template <class Fn>
Fn symbol(const char* name) {
  void* found = dlsym(library(), name);
  if (!found) throw std::runtime_error(std::string("V knihovně libzip chybí ") + name);
  return reinterpret_cast<Fn>(found);
}

}  // namespace zip_detail

}  // namespace ruvy::exchange

// Each call site looks its function up once. decltype names libzip's own function without
// referring to it, so nothing links against libzip. Macros, because a function of the same name
// would lose to libzip's own, which argument-dependent lookup finds through libzip's types.
#define RUVY_ZIP_CALL(name, ...)                                                           \
  ([] {                                                                                    \
    static const auto fn = ::ruvy::exchange::zip_detail::symbol<decltype(&::name)>(#name); \
    return fn;                                                                             \
  }())(__VA_ARGS__)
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
