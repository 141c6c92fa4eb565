// A shared library loaded at run time, and its functions looked up by name: the
// front ends link no sound library, and load one only when they open an output,
// after the reader's first frame. A library once loaded stays loaded for the life
// of the process: one of its own threads may still be running in it, and nothing
// here can know when the last one has left.
//
// Threads: any; the loader serialises loading itself.
#pragma once

#include <cstring>

namespace kvt8::sound {

class LoadedLibrary {
 public:
  // Loads the library `soname` (say "libpulse.so.0"); Loaded() tells whether it
  // could.
  explicit LoadedLibrary(const char* soname);

  bool Loaded() const { return handle_ != nullptr; }

  // Points `function` at the library's function `name`; false (and null) when the
  // library has none of that name.
  template <typename Function>
  bool Find(Function*& function, const char* name) const {
    void* const symbol = Symbol(name);
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function != nullptr;
  }

 private:
  void* Symbol(const char* name) const;

  void* handle_ = nullptr;
};

}  // namespace kvt8::sound
