#include "frontends/sound/pulse_device.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "frontends/sound/pulse_library.h"

namespace kvt8::sound {
namespace {

using Clock = AudioSession::Clock;
using DeviceState = AudioSession::DeviceState;

constexpr std::size_t kFrameBytes = 2 * sizeof(std::int16_t);

// The stream's buffer and its smallest request. PulseAudio then runs its sink at
// the buffer less two requests, 36 ms, and asks for a block as the sink takes one:
// what is written is heard 40 ms on, a key within 55 ms (25 ms of buffer woke the
// sink and the reader half as often again, for a key heard 15 ms sooner).
// PipeWire's server makes its graph's quantum of the buffer asked for: 25 ms gives
// 512 frames (10.7 ms) and twice the wake-ups, 32 ms gives 1,024 (21.3 ms), heard
// 11 ms on, a key within 55; 64 ms would give 2,048, a key later than 60 ms.
struct BufferShape {
  std::uint32_t buffer_us;
  std::uint32_t request_us;
};
constexpr BufferShape kPulseAudioShape{40'000, 2'000};
constexpr BufferShape kPipeWireShape{32'000, 5'000};
// Requests come every 20 ms or so; none for this long while playing is a stall.
constexpr auto kStallAfter = std::chrono::milliseconds(200);
// How often the server is asked how far it has played the stream; in between,
// libpulse carries that on at the stream's rate.
constexpr auto kTimingEvery = std::chrono::seconds(1);

class PulsePlayer {
 public:
  PulsePlayer(const PulseLibrary& pa, std::shared_ptr<AudioSession> session)
      : pa_(pa), session_(std::move(session)) {}
  PulsePlayer(const PulsePlayer&) = delete;
  PulsePlayer& operator=(const PulsePlayer&) = delete;
  ~PulsePlayer();

  PulseResult Play(const NextSession& next);

 private:
  static void WakeLoop(void* self);
  static void OnContextState(pa_context* context, void* self);
  static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnStarted(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);

  void OpenStream(const BufferShape& shape);
  void UpdateTiming();
  // Plays the session until it ends; false when the stream is lost.
  bool PlaySession();
  // The session ended: silent, the stream waits for the next one; nullptr if none
  // comes within kLinger (or the stream is lost meanwhile).
  std::shared_ptr<AudioSession> Linger(const NextSession& next);
  void Cork(bool cork);
  void Write(std::size_t bytes);
  // How long the loop may sleep (microseconds; -1 for as long as nothing comes).
  int SleepUs(Clock::time_point now) const;

  const PulseLibrary& pa_;
  std::shared_ptr<AudioSession> session_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_operation* server_info_ = nullptr;  // while the server is asked what it is
  bool connected_ = false;               // the server answered
  bool lost_ = false;                    // the connection or the stream failed
  bool stream_ready_ = false;            // the stream is set up on the server
  bool started_ = false;                 // the server has begun playing it
  // PipeWire's word on when frames are heard is only right from the second
  // request after a start on (the first is a quantum off): that one gets silence.
  bool pipewire_ = false;
  int requests_since_start_ = 0;
  bool stall_told_ = false;
  Clock::time_point last_request_{};
  Clock::time_point last_timing_{};
};

PulsePlayer::~PulsePlayer() {
  if (server_info_ != nullptr) {
    pa_.operation_cancel(server_info_);
    pa_.operation_unref(server_info_);
  }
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
  session_->SetWaker(nullptr, nullptr);
  if (loop_ != nullptr) pa_.mainloop_free(loop_);
}

void PulsePlayer::WakeLoop(void* self) {
  auto& player = *static_cast<PulsePlayer*>(self);
  player.pa_.mainloop_wakeup(player.loop_);
}

PulseResult PulsePlayer::Play(const NextSession& next) {
  loop_ = pa_.mainloop_new();
  if (loop_ == nullptr) return PulseResult::kNoServer;
  session_->SetWaker(&PulsePlayer::WakeLoop, this);
  context_ = pa_.context_new(pa_.mainloop_get_api(loop_), "kvt8");
  if (context_ == nullptr) return PulseResult::kNoServer;
  pa_.context_set_state_callback(context_, &PulsePlayer::OnContextState, this);
  // Never start a server: a reader is no reason for one to run.
  if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return PulseResult::kNoServer;
  for (;;) {
    if (!PlaySession()) {
      if (!connected_) return PulseResult::kNoServer;
      // The server went away: silent until the card asks for the device again.
      if (stream_ready_) {
        session_->Stalled();
      } else {
        session_->SetState(DeviceState::kFailed);
      }
      return PulseResult::kDone;
    }
    if (!stream_ready_) return PulseResult::kDone;
    std::shared_ptr<AudioSession> following = Linger(next);
    if (following == nullptr) return PulseResult::kDone;
    session_->SetWaker(nullptr, nullptr);
    session_ = std::move(following);
    session_->SetWaker(&PulsePlayer::WakeLoop, this);
    session_->SetState(DeviceState::kOpen);
    Cork(false);
  }
}

bool PulsePlayer::PlaySession() {
  while (!session_->Ended()) {
    const Clock::time_point now = Clock::now();
    if (lost_) return false;
    if (!stream_ready_ && now >= session_->GiveUpAt()) {
      session_->SetState(DeviceState::kFailed);
      return true;
    }
    if (started_ && !stall_told_ && now - last_request_ >= kStallAfter) {
      stall_told_ = true;
      session_->Stalled();
    }
    if (pa_.mainloop_prepare(loop_, SleepUs(now)) < 0 || pa_.mainloop_poll(loop_) < 0 ||
        pa_.mainloop_dispatch(loop_) < 0)
      lost_ = true;
  }
  return !lost_;
}

std::shared_ptr<AudioSession> PulsePlayer::Linger(const NextSession& next) {
  Cork(true);
  const Clock::time_point give_up = Clock::now() + kLinger;
  while (Clock::now() < give_up) {
    NextSessionAnswer answer = next(std::chrono::milliseconds(100));
    if (answer.session != nullptr || answer.stop_lingering) return std::move(answer.session);
    // What the server has said meanwhile.
    if (pa_.mainloop_prepare(loop_, 0) < 0 || pa_.mainloop_poll(loop_) < 0 ||
        pa_.mainloop_dispatch(loop_) < 0 || lost_)
      return nullptr;
  }
  return nullptr;
}

void PulsePlayer::Cork(bool cork) {
  // Nothing of the old song is heard after a cork, nor played when it is lifted.
  if (pa_operation* const flush = pa_.stream_flush(stream_, nullptr, nullptr))
    pa_.operation_unref(flush);
  if (pa_operation* const corked = pa_.stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr))
    pa_.operation_unref(corked);
  // Lifted, it starts again as a new stream does.
  started_ = false;
  requests_since_start_ = 0;
  stall_told_ = false;
}

int PulsePlayer::SleepUs(Clock::time_point now) const {
  Clock::time_point until = Clock::time_point::max();
  if (!stream_ready_) until = session_->GiveUpAt();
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
      // Which server it is decides the stream's buffer.
      player.server_info_ =
          player.pa_.context_get_server_info(context, &PulsePlayer::OnServerInfo, self);
      if (player.server_info_ == nullptr) player.lost_ = true;
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      player.lost_ = true;
      break;
    default:
      break;
  }
}

void PulsePlayer::OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
  auto& player = *static_cast<PulsePlayer*>(self);
  player.pa_.operation_unref(std::exchange(player.server_info_, nullptr));
  player.pipewire_ = info != nullptr && info->server_name != nullptr &&
                     std::string_view(info->server_name).find("PipeWire") != std::string_view::npos;
  player.OpenStream(player.pipewire_ ? kPipeWireShape : kPulseAudioShape);
}

void PulsePlayer::OpenStream(const BufferShape& shape) {
  const std::uint32_t rate = session_->FramesPerSecond();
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
  attributes.tlength = bytes_in(shape.buffer_us);
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = bytes_in(shape.request_us);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  // Not the sink's latency made to fit the stream: PulseAudio would then run its
  // sink far faster. Timing updates asked for now and then, not ten a second.
  const auto flags = PA_STREAM_INTERPOLATE_TIMING;
  if (pa_.stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0)
    lost_ = true;
}

void PulsePlayer::OnStreamState(pa_stream* stream, void* self) {
  auto& player = *static_cast<PulsePlayer*>(self);
  switch (player.pa_.stream_get_state(stream)) {
    case PA_STREAM_READY:
      player.stream_ready_ = true;
      player.session_->SetState(DeviceState::kOpen);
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
  player.UpdateTiming();
}

void PulsePlayer::UpdateTiming() {
  last_timing_ = Clock::now();
  if (pa_operation* const update = pa_.stream_update_timing_info(stream_, nullptr, nullptr))
    pa_.operation_unref(update);
}

void PulsePlayer::OnWrite(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulsePlayer*>(self)->Write(bytes);
}

void PulsePlayer::Write(std::size_t bytes) {
  last_request_ = Clock::now();
  stall_told_ = false;
  if (started_) ++requests_since_start_;
  if (started_ && last_request_ - last_timing_ >= kTimingEvery) UpdateTiming();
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
    if (started_ && requests_since_start_ > (pipewire_ ? 1 : 0) &&
        pa_.stream_get_latency(stream_, &latency_us, &negative) == 0) {
      // The first of these frames is heard once what the server holds is.
      const auto heard_in = std::chrono::microseconds(negative != 0 ? 0 : latency_us);
      session_->Fill(stereo, frames, heard_in);
    } else {
      // Not playing yet: silence, until the server says when frames are heard.
      std::memset(stereo, 0, size);
    }
    if (pa_.stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
}

}  // namespace

PulseResult PlayOnPulse(std::shared_ptr<AudioSession> session, const NextSession& next) {
  const PulseLibrary* const pa = LoadPulseLibrary();
  if (pa == nullptr) return PulseResult::kNoServer;
  PulsePlayer player(*pa, std::move(session));
  return player.Play(next);
}

}  // namespace kvt8::sound
