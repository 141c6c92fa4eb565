// The page's sound card with its song stream on a simulated audio thread: the
// program's own background music drives it, the commands reach the stream only when
// that thread next runs (as messages do), and the thread renders in bursts and
// reports every 16 render quanta, as the page's audio worklet does. The program
// counts each tick the stream runs, on the stream's frame and at that frame's time,
// however late the bursts come; when the stream stalls the wall clock takes over
// and its ticks reach the stream; a stream that runs again takes the ticks back.
#include "frontends/web/model/song_card.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "data/shipped_data.h"
#include "frontends/web/model/song_stream.h"
#include "music/background_music.h"
#include "support/headless_host.h"

namespace kvt8::web {
namespace {

using platform::Nanoseconds;
using std::chrono::milliseconds;

constexpr std::uint32_t kRate = SongCard::kRateHz;
constexpr std::size_t kQuantum = 128;
constexpr int kQuantaPerReport = 16;

Nanoseconds FrameTime(std::uint64_t frames) {
  return Nanoseconds(static_cast<std::int64_t>(frames * 1'000'000'000 / kRate));
}

// Commands wait in a queue until the audio thread takes them, in order.
struct QueuedLink final : SongLink {
  explicit QueuedLink(SongStream& stream) : stream_(stream) {}
  bool Open(std::uint32_t frames_per_second) override {
    open = frames_per_second == kRate;
    return open;
  }
  void Close() override { open = false; }
  void InitPlayer(std::span<const std::uint8_t> first,
                  std::span<const std::uint8_t> second) override {
    std::vector<std::uint8_t> a(first.begin(), first.end()), b(second.begin(), second.end());
    Queue([a, b](SongStream& s) { s.InitPlayer(a, b); });
  }
  void ResetPlayer() override {
    Queue([](SongStream& s) { s.ResetPlayer(); });
  }
  void StartSubsong(std::uint16_t subsong) override {
    Queue([subsong](SongStream& s) { s.StartSubsong(subsong); });
  }
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high, std::uint8_t first) override {
    Queue([=](SongStream& s) { s.SetPlayerAttenuation(low, high, first); });
  }
  void AdvancePlayer(std::uint32_t ticks) override {
    advanced += ticks;
    Queue([ticks](SongStream& s) { s.AdvancePlayer(ticks); });
  }
  void Drive(std::uint32_t run, std::uint32_t divisor, std::uint32_t clocks_until_tick) override {
    Queue([=, this](SongStream& s) {
      s.Drive(divisor, clocks_until_tick);
      driven_run = run;
    });
  }
  void Coast() override {
    Queue([this](SongStream& s) {
      s.Coast();
      driven_run = 0;
    });
  }

  void Queue(std::function<void(SongStream&)> command) { queue.push_back(std::move(command)); }
  void TakeCommands() {
    while (!queue.empty()) {
      queue.front()(stream_);
      queue.pop_front();
    }
  }

  SongStream& stream_;
  std::deque<std::function<void(SongStream&)>> queue;
  bool open = false;
  std::uint32_t driven_run = 0;  // the run the stream drives, 0 for none
  std::uint64_t advanced = 0;
};

// The page's audio thread: at each burst it takes the commands, renders the quanta
// that fell due since the last burst and reports every 16th quantum, the first one
// since it started and the first of each run, with the schedule the run's frames
// are seen on (its first frame at the time of the burst that rendered it).
class AudioThreadHost final : public testing::HeadlessHost {
 public:
  AudioThreadHost(SongStream& stream, QueuedLink& link) : stream_(stream), link_(link) {}

  void Attach(SongCard& card) { card_ = &card; }
  // Bursts `every` apart; `late` says by how much the burst at a given count is late.
  void Run(Nanoseconds every, std::function<Nanoseconds(int)> late) {
    every_ = every;
    late_ = std::move(late);
    running_ = true;
    next_burst_ = Now();
    rendered_from_ = Now();
    quanta_ = 0;
  }
  void Stop() { running_ = false; }

  bool WaitForInput(platform::ScanCodeSink& sink, std::optional<Nanoseconds> deadline) override {
    woken_ = false;
    for (;;) {
      if (woken_) return false;
      if (deadline && Now() >= *deadline) return false;
      if (!running_) {
        if (!deadline) return HeadlessHost::WaitForInput(sink, deadline);
        AdvanceClock(*deadline - Now());
        return false;
      }
      const Nanoseconds burst = next_burst_ + late_(bursts_);
      if (deadline && *deadline < burst) {
        AdvanceClock(*deadline - Now());
        return false;
      }
      if (burst > Now()) AdvanceClock(burst - Now());
      Burst();
    }
  }
  void Wake() override { woken_ = true; }

  // The frames of the ticks the stream ran in each run, and the run's start.
  struct RunLog {
    Nanoseconds started{0};
    std::vector<std::uint64_t> tick_frames;
  };
  std::vector<RunLog> runs;

 private:
  void Burst() {
    link_.TakeCommands();
    // The quanta due by the burst's own time, so late bursts catch up.
    const Nanoseconds until = next_burst_;
    next_burst_ += every_;
    ++bursts_;
    while (rendered_from_ + FrameTime(kQuantum * quanta_) < until + every_) {
      RenderQuantum();
      ++quanta_;
    }
  }

  void RenderQuantum() {
    const std::uint32_t run = link_.driven_run;
    const bool first_of_run = run != 0 && runs.size() < run;
    if (first_of_run) {
      runs.resize(run);
      runs[run - 1].started = Now();
    }
    const std::uint64_t ticks = stream_.TicksDriven();
    stream_.Render(pcm_, kQuantum);
    if (run != 0 && stream_.TicksDriven() != ticks) {
      runs[run - 1].tick_frames.push_back(stream_.LastTickFrame());
    }
    // The first quantum after the thread (re)starts reports too, as does each run's.
    if (quanta_ == 0 || first_of_run || ++since_report_ == kQuantaPerReport) {
      since_report_ = 0;
      const Nanoseconds seen =
          run != 0 ? runs[run - 1].started + FrameTime(stream_.FramesDriven()) : Now();
      card_->Reported(run, stream_.FramesDriven(), seen);
    }
  }

  SongStream& stream_;
  QueuedLink& link_;
  SongCard* card_ = nullptr;
  bool running_ = false;
  bool woken_ = false;
  Nanoseconds every_{0};
  std::function<Nanoseconds(int)> late_;
  Nanoseconds next_burst_{0};
  Nanoseconds rendered_from_{0};  // when the first quantum since Run was due
  std::uint64_t quanta_ = 0;
  int bursts_ = 0;
  int since_report_ = 0;
  std::int16_t pcm_[2 * kQuantum]{};
};

// The reader's parts around the card: the program's background music on a Pc.
struct Reader {
  Reader()
      : stream(kRate),
        link(stream),
        host(stream, link),
        pc(host),
        card(pc, link),
        music(pc, card, data::Shipped().song_module) {
    host.Attach(card);
    music.SaveTickVector();
  }
  // When each of the next `ticks` changes of the count was seen, as the exit pause
  // waits for them.
  std::vector<Nanoseconds> TickTimes(int ticks) {
    std::vector<Nanoseconds> times;
    for (int i = 0; i < ticks; ++i) {
      const std::uint32_t seen = pc.TickCount();
      pc.WaitForTickChange(seen);
      EXPECT_EQ(pc.TickCount(), seen + 1) << "the count jumped at change " << i;
      times.push_back(host.Now());
    }
    return times;
  }

  SongStream stream;
  QueuedLink link;
  AudioThreadHost host;
  platform::Pc pc;
  SongCard card;
  music::BackgroundMusic music;
};

// The program saw the ticks of a run at their frames' times: after the run began,
// the k-th change came when the run's k-th tick frame was due.
void ExpectSeenOnTheStreamsFrames(const AudioThreadHost::RunLog& run,
                                  const std::vector<Nanoseconds>& times) {
  std::size_t k = 0;
  for (const Nanoseconds at : times) {
    if (at <= run.started) continue;
    ASSERT_LT(k, run.tick_frames.size());
    const Nanoseconds due = run.started + FrameTime(run.tick_frames[k]);
    EXPECT_NEAR(static_cast<double>(at.count()), static_cast<double>(due.count()), 1000.0)
        << "tick " << k << " of the run";
    ++k;
  }
  EXPECT_GT(k, 100u);
}

struct BurstCase {
  const char* name;
  Nanoseconds every;
  std::function<Nanoseconds(int)> late;
};

class SongCardTicks : public ::testing::TestWithParam<BurstCase> {};

TEST_P(SongCardTicks, TheProgramSeesEachOfTheStreamsTicksOnItsFrame) {
  const BurstCase& c = GetParam();
  Reader reader;
  reader.host.Run(c.every, c.late);
  reader.music.StartMusic();
  const std::vector<Nanoseconds> times = reader.TickTimes(3 * 70);
  ASSERT_EQ(reader.host.runs.size(), 1u);
  EXPECT_TRUE(reader.card.Driving());
  ExpectSeenOnTheStreamsFrames(reader.host.runs[0], times);
  // The stream drove every tick after the hand-over: none reached it as a command.
  EXPECT_EQ(reader.link.advanced, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, SongCardTicks,
    ::testing::Values(
        BurstCase{"every_10_ms", milliseconds(10), [](int) { return Nanoseconds(0); }},
        BurstCase{"every_1024_frames", FrameTime(1024), [](int) { return Nanoseconds(0); }},
        // Every seventh burst 15 ms late, the next ones catching up.
        BurstCase{"late_bursts", milliseconds(10),
                  [](int burst) { return burst % 7 == 3 ? milliseconds(15) : Nanoseconds(0); }}),
    [](const ::testing::TestParamInfo<BurstCase>& param) { return std::string(param.param.name); });

TEST(SongCard, AStallHandsTheTicksToTheWallClockUntilTheStreamReportsAgain) {
  Reader reader;
  reader.host.Run(milliseconds(10), [](int) { return Nanoseconds(0); });
  const std::uint32_t count_at_start = reader.pc.TickCount();
  reader.music.StartMusic();
  reader.TickTimes(70);
  ASSERT_TRUE(reader.card.Driving());

  // The page's context stops: no bursts, and its watchdog says so.
  reader.host.Stop();
  reader.card.Stalled();
  EXPECT_FALSE(reader.card.Driving());
  const Nanoseconds stalled_at = reader.host.Now();
  const std::vector<Nanoseconds> wall = reader.TickTimes(70);
  // The wall clock's ticks at the song's rate, each reaching the stream's player.
  EXPECT_NEAR(static_cast<double>((wall.back() - stalled_at).count()) / 1e9, 1.0, 0.02);
  // Every tick the program saw reached the player, once: as a tick the stream ran,
  // or as a command (the wall clock's, before the stream took over and after the
  // stall), but for those the program's timer ran in its lead over the stream's
  // last report (those it ran ahead of the speaker are still seen when heard, after
  // the stall) and the stream never reached before it stopped: at most the lead and
  // the frames between two reports.
  ASSERT_EQ(reader.host.runs.size(), 1u);
  const std::uint64_t seen = reader.pc.TickCount() - count_at_start;
  const std::uint64_t played = reader.link.advanced + reader.host.runs[0].tick_frames.size();
  EXPECT_LE(played, seen);
  const std::uint64_t tick_frames = kRate * 17045 / 1193180;
  EXPECT_GE(played + (SongCard::kLeadFrames + kQuantaPerReport * kQuantum) / tick_frames, seen);
  // A report of the first run, made before the stream took the stall in, drives
  // nothing.
  const std::uint32_t before = reader.pc.TickCount();
  reader.card.Reported(1, 1'000'000, reader.host.Now());
  EXPECT_EQ(reader.pc.TickCount(), before);

  // The stream runs again: it coasts until its report hands it a second run.
  reader.host.Run(milliseconds(10), [](int) { return Nanoseconds(0); });
  const std::vector<Nanoseconds> back = reader.TickTimes(3 * 70);
  ASSERT_EQ(reader.host.runs.size(), 2u);
  EXPECT_TRUE(reader.card.Driving());
  ExpectSeenOnTheStreamsFrames(reader.host.runs[1], back);
}

}  // namespace
}  // namespace kvt8::web
