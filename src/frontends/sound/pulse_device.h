// Audio sessions played on a sound server that speaks PulseAudio's protocol
// (PulseAudio itself, or PipeWire's server for it), straight through libpulse in
// a main loop of the calling thread's own. Nothing in it waits for the server:
// every request is sent without waiting for its answer, the loop's waits end at
// the session's deadlines, and letting the stream go only closes the connection.
// So it returns within moments of the output's end whatever the server does
// (frozen, its sink suspended, gone).
//
// The stream's buffer is small and refilled in small requests (pulse_device.cpp
// says how much on which server), without the sink's latency made to fit it: what
// a key changes is heard within about 60 ms, with as few wake-ups for the server
// as that allows. When each buffer is heard comes from the server's own timing of
// the stream. Until the server first plays the stream (a null sink may take two
// seconds) it is given silence, and the timer stays on the wall clock.
//
// When a session ends, the stream is kept, silent (corked, its buffer dropped),
// for a while (kLinger): music switched off and on again (M twice) plays on it at
// once, where a new stream might wait for the server's sink to wake (two seconds
// on an idle PulseAudio null sink, a moment for a suspended card).
//
// Threads: the output's worker thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "frontends/sound/audio_session.h"

namespace kvt8::sound {

enum class PulseResult {
  // No server answered at all, or libpulse is missing: another device may be
  // tried for the session.
  kNoServer,
  // The sessions were played, or the last one's state is final (failed, or
  // stalled because the server went away).
  kDone,
};

// What the output has for a lingering stream within a wait: the next session to
// play on it, nothing yet, or a reason to stop lingering (the output is ending,
// or its next session is not one this device may play: that is left for the
// caller).
struct NextSessionAnswer {
  std::shared_ptr<AudioSession> session;
  bool stop_lingering = false;
};
using NextSession = std::function<NextSessionAnswer(std::chrono::milliseconds wait)>;

// How long a stream is kept after its session has ended.
inline constexpr std::chrono::seconds kLinger{10};

// Plays `session`, and then the sessions `next` gives while the stream lingers.
PulseResult PlayOnPulse(std::shared_ptr<AudioSession> session, const NextSession& next);

}  // namespace kvt8::sound
