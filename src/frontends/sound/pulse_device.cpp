#include "frontends/sound/pulse_device.h"

#include <algorithm>
#include <cstring>

#include "frontends/sound/pulse_library.h"

namespace kvt8::sound {
namespace {

using Clock = AudioSession::Clock;
using DeviceState = AudioSession::DeviceState;

constexpr std::size_t kFrameBytes = 2 * sizeof(std::int16_t);
constexpr std::uint32_t kBufferUs = 25'000;
constexpr std::uint32_t kRequestUs = 2'000;
// Requests come every 20 ms or so; none for this long while playing is a stall.
constexpr auto kStallAfter = std::chrono::milliseconds(200);

class PulsePlayer {
 public:
  PulsePlayer(const PulseLibrary& pa, AudioSession& session) : pa_(pa), session_(session) {}
  PulsePlayer(const PulsePlayer&) = delete;
  PulsePlayer& operator=(const PulsePlayer&) = delete;
  ~PulsePlayer();

  PulseResult Play();

 private:
  static void WakeLoop(void* self);
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnStarted(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);

  void OpenStream();
  void Write(std::size_t bytes);
  // How long the loop may sleep (microseconds; -1 for as long as nothing comes).
  int SleepUs(Clock::time_point now) const;

  const PulseLibrary& pa_;
  AudioSession& session_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool connected_ = false;     // the server answered
  bool lost_ = false;          // the connection or the stream failed
  bool stream_ready_ = false;  // the stream is set up on the server
  bool started_ = false;       // the server has begun playing it
  // Requests since the start answered with silence: the server's word on when
  // frames are heard is only right from the second on (PipeWire's first is a
  // quantum off).
  int requests_since_start_ = 0;
  bool stall_told_ = false;
  Clock::time_point last_request_{};
};

PulsePlayer::~PulsePlayer() {
  if (stream_ != nullptr) {
    pa_.stream_set_state_callback(stream_, nullptr, nullptr);
    pa_.stream_set_write_callback(stream_, nullptr, nullptr);
    pa_.stream_set_started_callback(stream_, nullptr, nullptr);
    pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
  }
  if (context_ != nullptr) {
    pa_.context_set_state_callback(context_, nullptr, nullptr);
    pa_.context_disconnect(context_);
    pa_.context_unref(context_);
  }
  session_.SetWaker(nullptr, nullptr);
  if (loop_ != nullptr) pa_.mainloop_free(loop_);
}

void PulsePlayer::WakeLoop(void* self) {
  auto& player = *static_cast<PulsePlayer*>(self);
  player.pa_.mainloop_wakeup(player.loop_);
}

PulseResult PulsePlayer::Play() {
  loop_ = pa_.mainloop_new();
  if (loop_ == nullptr) return PulseResult::kNoServer;
  session_.SetWaker(&PulsePlayer::WakeLoop, this);
  context_ = pa_.context_new(pa_.mainloop_get_api(loop_), "kvt8");
  if (context_ == nullptr) return PulseResult::kNoServer;
  pa_.context_set_state_callback(context_, &PulsePlayer::OnContextState, this);
  // Never start a server: a reader is no reason for one to run.
  if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return PulseResult::kNoServer;
  while (!session_.Ended()) {
    const Clock::time_point now = Clock::now();
    if (lost_) {
      if (!connected_) return PulseResult::kNoServer;
      // The server went away: silent until the card asks for the device again.
      if (stream_ready_) {
        session_.Stalled();
      } else {
        session_.SetState(DeviceState::kFailed);
      }
      return PulseResult::kDone;
    }
    if (!stream_ready_ && now >= session_.GiveUpAt()) {
      session_.SetState(DeviceState::kFailed);
      return PulseResult::kDone;
    }
    if (started_ && !stall_told_ && now - last_request_ >= kStallAfter) {
      stall_told_ = true;
      session_.Stalled();
    }
    if (pa_.mainloop_prepare(loop_, SleepUs(now)) < 0 || pa_.mainloop_poll(loop_) < 0 ||
        pa_.mainloop_dispatch(loop_) < 0)
      lost_ = true;
  }
  return PulseResult::kDone;
}

int PulsePlayer::SleepUs(Clock::time_point now) const {
  Clock::time_point until = Clock::time_point::max();
  if (!stream_ready_) until = session_.GiveUpAt();
  if (started_ && !stall_told_) until = last_request_ + kStallAfter;
  if (until == Clock::time_point::max()) return -1;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
  return static_cast<int>(std::clamp<std::int64_t>(us, 0, 1'000'000));
}

void PulsePlayer::OnContextState(pa_context* context, void* self) {
  auto& player = *static_cast<PulsePlayer*>(self);
  switch (player.pa_.context_get_state(context)) {
    case PA_CONTEXT_READY:
      player.connected_ = true;
      player.OpenStream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      player.lost_ = true;
      break;
    default:
      break;
  }
}

void PulsePlayer::OpenStream() {
  const std::uint32_t rate = session_.FramesPerSecond();
  const pa_sample_spec spec{PA_SAMPLE_S16NE, rate, 2};
  stream_ = pa_.stream_new(context_, "kvt8", &spec, nullptr);
  if (stream_ == nullptr) {
    lost_ = true;
    return;
  }
  pa_.stream_set_state_callback(stream_, &PulsePlayer::OnStreamState, this);
  pa_.stream_set_write_callback(stream_, &PulsePlayer::OnWrite, this);
  pa_.stream_set_started_callback(stream_, &PulsePlayer::OnStarted, this);
  const auto bytes_in = [rate](std::uint32_t us) {
    return static_cast<std::uint32_t>(std::uint64_t{rate} * us / 1'000'000 * kFrameBytes);
  };
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = bytes_in(kBufferUs);
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = bytes_in(kRequestUs);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_.stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0)
    lost_ = true;
}

void PulsePlayer::OnStreamState(pa_stream* stream, void* self) {
  auto& player = *static_cast<PulsePlayer*>(self);
  switch (player.pa_.stream_get_state(stream)) {
    case PA_STREAM_READY:
      player.stream_ready_ = true;
      player.session_.SetState(DeviceState::kOpen);
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      player.lost_ = true;
      break;
    default:
      break;
  }
}

void PulsePlayer::OnStarted(pa_stream*, void* self) {
  auto& player = *static_cast<PulsePlayer*>(self);
  if (player.started_) return;
  player.started_ = true;
  player.last_request_ = Clock::now();
}

void PulsePlayer::OnWrite(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulsePlayer*>(self)->Write(bytes);
}

void PulsePlayer::Write(std::size_t bytes) {
  last_request_ = Clock::now();
  stall_told_ = false;
  if (started_) ++requests_since_start_;
  while (bytes >= kFrameBytes) {
    void* data = nullptr;
    std::size_t size = bytes;
    // The server's own memory, shared with it: no copy on the way.
    if (pa_.stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) return;
    size = std::min(size, bytes);
    size -= size % kFrameBytes;
    if (size == 0) return;
    auto* const stereo = static_cast<std::int16_t*>(data);
    const std::size_t frames = size / kFrameBytes;
    pa_usec_t latency_us = 0;
    int negative = 0;
    if (started_ && requests_since_start_ > 1 &&
        pa_.stream_get_latency(stream_, &latency_us, &negative) == 0) {
      // The first of these frames is heard once what the server holds is.
      const auto heard_in = std::chrono::microseconds(negative != 0 ? 0 : latency_us);
      session_.Fill(stereo, frames, heard_in);
    } else {
      // Not playing yet: silence, until the server says when frames are heard.
      std::memset(stereo, 0, size);
    }
    if (pa_.stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
}

}  // namespace

PulseResult PlayOnPulse(AudioSession& session) {
  const PulseLibrary* const pa = LoadPulseLibrary();
  if (pa == nullptr) return PulseResult::kNoServer;
  PulsePlayer player(*pa, session);
  return player.Play();
}

}  // namespace kvt8::sound
