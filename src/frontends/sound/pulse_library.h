// The functions of the PulseAudio client library (libpulse.so.0) that the
// PulseAudio output uses, loaded at run time. Its headers give the types; nothing
// links against it.
#pragma once

#include <pulse/pulseaudio.h>

namespace kvt8::sound {

// Every function as a pointer named after it without its "pa_" prefix.
#define KVT8_PULSE_FUNCTIONS(X)  \
  X(mainloop_new)                \
  X(mainloop_free)               \
  X(mainloop_get_api)            \
  X(mainloop_prepare)            \
  X(mainloop_poll)               \
  X(mainloop_dispatch)           \
  X(mainloop_wakeup)             \
  X(context_new)                 \
  X(context_unref)               \
  X(context_connect)             \
  X(context_disconnect)          \
  X(context_get_state)           \
  X(context_set_state_callback)  \
  X(context_get_server_info)     \
  X(operation_cancel)            \
  X(operation_unref)             \
  X(stream_new)                  \
  X(stream_unref)                \
  X(stream_connect_playback)     \
  X(stream_disconnect)           \
  X(stream_get_state)            \
  X(stream_set_state_callback)   \
  X(stream_set_write_callback)   \
  X(stream_set_started_callback) \
  X(stream_begin_write)          \
  X(stream_write)                \
  X(stream_cork)                 \
  X(stream_flush)                \
  X(stream_get_latency)          \
  X(stream_update_timing_info)

struct PulseLibrary {
#define KVT8_PULSE_POINTER(name) decltype(&::pa_##name) name = nullptr;
  KVT8_PULSE_FUNCTIONS(KVT8_PULSE_POINTER)
#undef KVT8_PULSE_POINTER
};

// The library, loaded by the first call; null when it, or one of its functions,
// is missing. Any thread.
const PulseLibrary* LoadPulseLibrary();

}  // namespace kvt8::sound
