#pragma once

// A shared library opened the first time one of its functions is called, for libraries that
// only some runs need and that would otherwise be loaded (with everything they pull in) by every
// run of the program. The library is named by its SONAME, which the build reads from the
// library it was configured with (cmake/soname.cmake).
//
// A file that calls such a library includes this header, defines an accessor returning one
// static OnDemandLibrary, and routes each call through RUVY_ON_DEMAND_CALL: decltype names the
// library's own function without referring to it, so nothing links against the library.
#include <dlfcn.h>

#include <string>
#include <utility>

namespace ruvy {

// `Error` is what a failure throws, built from the Czech message.
template <class Error>
class OnDemandLibrary {
 public:
  // Opens the library; `cannot_load` and `lacks` begin the messages of the two failures.
  OnDemandLibrary(const char* soname, std::string cannot_load, std::string lacks)
      : lacks_(std::move(lacks)) {
    // Never closed: libraries keep state and threads of their own until the program ends.
    // Lazily bound, as a program linked against them would be: of the thousands of functions
    // they and what they pull in import, a run calls few.
    handle_ = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      throw Error(cannot_load + (why ? why : "neznámá chyba"));
    }
  }

  template <class Fn>
  Fn symbol(const char* name) const {
    void* found = dlsym(handle_, name);
    if (!found) throw Error(lacks_ + name);
    return reinterpret_cast<Fn>(found);
  }

 private:
  void* handle_ = nullptr;
  std::string lacks_;
};

}  // namespace ruvy

// Calls `name` of the library `library()` returns; each call site looks its function up once.
#define RUVY_ON_DEMAND_CALL(library, name, ...)                                   \
  ([] {                                                                           \
    static const auto fn = (library)().template symbol<decltype(&::name)>(#name); \
    return fn;                                                                    \
  }())(__VA_ARGS__)
