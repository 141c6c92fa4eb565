// The page's sound card: the song plays where the page renders it (a SongStream
// behind a SongLink), while the program keeps the PC's timer. A card "answers"
// when the page can play a stream. Every player operation goes to
// the stream in the order the program makes it. While a subsong plays and the
// stream runs, the stream drives the timer: it advances the player on the frame at
// which each period ends and reports how many frames it has played, and the card
// runs the program's timer on the same sample clock from the same phase, so the
// program counts each tick on the stream's frame, seen at that frame's time. It runs
// the timer a little ahead of the reports (kLeadFrames), with each tick held back
// until its time, so that no tick is seen late for want of the next report. At any
// other time, and while the stream is stalled (the page's context does not run or
// its reports stop), the wall clock drives the timer and the ticks reach the
// stream as AdvancePlayer; the stream then plays silence, as the native card does.
//
// Each hand-over of the timer to the stream is a run with a number of its own: a
// report of an earlier run, which the stream made before it took the later one up,
// drives nothing.
//
// Threads: the program's thread, which the page's reports and stalls also come on
// (they run while the program waits). MusicPlayer's rules hold as usual.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "music/music_player.h"
#include "music/sample_clock.h"
#include "platform/pc.h"

namespace kvt8::web {

// The way to the stream: the page's audio graph, or a SongStream in a test. Calls
// arrive at the stream in the order they are made.
class SongLink {
 public:
  // True when the page can play a stream at `frames_per_second`; nothing is played
  // before it runs, and the page says when it does (SongCard::Reported).
  virtual bool Open(std::uint32_t frames_per_second) = 0;
  // No stream plays and none reports until the next Open.
  virtual void Close() = 0;
  virtual void InitPlayer(std::span<const std::uint8_t> first_module,
                          std::span<const std::uint8_t> second_module) = 0;
  virtual void ResetPlayer() = 0;
  virtual void StartSubsong(std::uint16_t subsong) = 0;
  virtual void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                    std::uint8_t first_high_voice) = 0;
  virtual void AdvancePlayer(std::uint32_t ticks) = 0;
  // SongStream::Drive for the run numbered `run`, whose reports carry that number.
  virtual void Drive(std::uint32_t run, std::uint32_t divisor, std::uint32_t clocks_until_tick) = 0;
  virtual void Coast() = 0;

 protected:
  ~SongLink() = default;
};

class SongCard final : public music::MusicPlayer {
 public:
  static constexpr std::uint32_t kRateHz = 48'000;
  // How far the timer runs ahead of the latest report: two of the page's report
  // intervals (web_audio.pre.js), so the next report is due well before it.
  static constexpr std::uint64_t kLeadFrames = 4096;

  // Pre: `pc` and `link` outlive the card.
  SongCard(platform::Pc& pc, SongLink& link);
  ~SongCard() override;
  SongCard(const SongCard&) = delete;
  SongCard& operator=(const SongCard&) = delete;

  bool DetectCard() override;
  void InitPlayer(std::span<const std::uint8_t> first_module,
                  std::span<const std::uint8_t> second_module) override;
  void ResetPlayer() override;
  void StartSubsong(std::uint16_t subsong) override;
  // Only the ticks the wall clock runs reach the stream: the stream runs its own.
  void AdvancePlayer() override;
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                            std::uint8_t first_high_voice) override;
  void ReleaseCard() override;

  // --- From the page ---
  // The stream runs: it has played `frames_driven` frames in run `run` (0: it drives
  // nothing), and the program is to see the last of them at `seen_at` on the host's
  // clock, the others before it at the stream's rate. A stream that runs while the
  // card waits for it takes the ticks (back).
  void Reported(std::uint32_t run, std::uint64_t frames_driven, platform::Nanoseconds seen_at);
  // The stream has not reported for a while, or its context has stopped: the wall
  // clock takes the ticks back until the stream reports again.
  void Stalled();

  bool Driving() const { return driving_; }
  std::uint32_t Run() const { return run_; }

 private:
  // Hands the timer to the stream, in a new run, at the timer's present phase.
  void StartDriving();
  void StopDrivingTicks();
  // Runs the program's timer through frame `through` of the run, each tick seen at
  // its frame's time on the schedule of a report of `frames_driven` frames seen at
  // `seen_at`. Pre: driving, interrupts disabled.
  void RunThrough(std::uint64_t through, std::uint64_t frames_driven,
                  platform::Nanoseconds seen_at);

  platform::Pc& pc_;
  SongLink& link_;
  bool open_ = false;
  // No report since the card opened or the stream last stalled: the wall clock
  // drives the ticks.
  bool waiting_ = true;
  // A subsong was started and not reset: the stream should be driving the ticks.
  bool playing_ = false;
  bool driving_ = false;
  std::uint32_t run_ = 0;
  music::SampleClock clock_{kRateHz};  // the run's frames the timer has run through
};

}  // namespace kvt8::web
