// The page's read(): the articles' bytes reach the page's file system after the
// program has started (web_loading.pre.js makes each file at its size at once and
// fills it when its bytes have arrived), so a read of one that has not arrived yet
// waits for it, as a read from a slow disk waits, giving the browser its event loop
// back meanwhile (Asyncify). Every other read goes straight through. The link
// routes every call of read() here (-Wl,--wrap=read).
#include <emscripten.h>
#include <unistd.h>

namespace {

// Returns once the file open as `descriptor` holds all its bytes: at once unless it
// is an article still on its way. Named in the build's ASYNCIFY_IMPORTS.
EM_JS(void, PageAwaitFileBytes, (int descriptor), {
  Asyncify.handleSleep(function(wakeUp) { Module.kvt8Loading.whenFileReady(descriptor, wakeUp); });
});

}  // namespace

extern "C" {

ssize_t __real_read(int descriptor, void* destination, size_t bytes);

ssize_t __wrap_read(int descriptor, void* destination, size_t bytes) {
  PageAwaitFileBytes(descriptor);
  return __real_read(descriptor, destination, bytes);
}

}  // extern "C"
