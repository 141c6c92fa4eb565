// What the streamed sound card needs of an audio output, and what the output asks
// of the card in return. An output is a device that plays a stream of 16-bit
// stereo frames at a fixed rate and asks for them a buffer at a time; the card
// (StreamedSoundCard) fills each buffer with the song and, from the buffer's
// frames, runs the PC's timer ticks. Implementations: SDL's audio device in the
// front ends, a Web Audio node in the page, simulated devices in the tests and
// benchmarks.
//
// Threads. AudioOutput's methods run on the program's thread, never while it
// holds Pc::DisableInterrupts (a buffer being filled may be waiting for that very
// lock). AudioSource's methods run wherever the output pleases: on an audio thread
// of its own, or, for an output without threads (a single-threaded page), on the
// program's thread between two of the program's steps, for example while it waits
// in Host::WaitForInput; never inside one of AudioOutput's own calls, and never
// two at once. An output starts a thread only if its device needs one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/host.h"

namespace kvt8::music {

// The card's side: what the output calls while it is open.
class AudioSource {
 public:
  // The clock that the times below are on: the host's (Host::Now). Any thread.
  virtual platform::Nanoseconds Now() = 0;
  // Fills `frames` frames of interleaved 16-bit stereo at the rate the output was
  // opened at. `first_frame_heard_at` is when the first of them reaches the speaker,
  // on that clock, the others following at that rate; the card
  // shows each timer tick to the program when its frame is heard. Without it the
  // ticks are shown as soon as they run. Takes the Pc's interrupt lock, never
  // allocates, and blocks on nothing else.
  virtual void RenderAudio(std::int16_t* stereo, std::size_t frames,
                           std::optional<platform::Nanoseconds> first_frame_heard_at) = 0;
  // The output has not asked for frames for a while (a stopped process, a busy or
  // vanished sound server): the card hands the timer back to the wall clock until
  // RenderAudio is called again. May be called again and again while the stall
  // lasts; never blocks for long.
  virtual void OutputStalled() = 0;

 protected:
  ~AudioSource() = default;
};

// How long an output that opens its device in the background may take to answer;
// one that has not by then counts as none (the card stops answering, and the
// output gives its attempt up).
inline constexpr std::chrono::seconds kOpenPatience{2};

// The output's side: what the card calls, on the program's thread.
class AudioOutput {
 public:
  // Where the device that Open asked for stands.
  enum class DeviceState {
    kOpening,  // being opened in the background
    kOpen,     // it answered: frames will be asked for, unless it stalls
    kFailed,   // it did not answer: no AudioSource call will come
  };

  virtual ~AudioOutput() = default;

  // Opens a stream of 16-bit stereo frames at `frames_per_second` that `source`
  // fills. True when a device answers, or is being opened in the background (see
  // State); false leaves the output closed (and the reader silent). No AudioSource
  // call comes before Start. An output that opens in Open may block for as long as
  // the system takes. Pre: closed; `source` outlives the stream, that is until
  // Close returns.
  virtual bool Open(std::uint32_t frames_per_second, AudioSource& source) = 0;
  // Where the device stands since the last Open that returned true; any thread,
  // never blocks. An output that opens its device in Open is kOpen from then on.
  virtual DeviceState State() const { return DeviceState::kOpen; }
  // The device starts asking for frames. Pre: open.
  virtual void Start() = 0;
  // Ends the stream: once it returns, no AudioSource call runs or will run. The
  // device itself may be let go in the background; an Open after it waits for that
  // if it must. Does nothing when closed.
  virtual void Close() = 0;
};

}  // namespace kvt8::music
