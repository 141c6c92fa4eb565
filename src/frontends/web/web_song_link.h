// The way from the page's sound card (model/song_card.h) to its song stream: the
// page's audio graph, web_audio.pre.js, which plays the song module in a
// ScriptProcessorNode or an AudioWorklet. The card's commands become messages to it, in order; its
// reports, stalls and first sound come back through the functions exported at the
// end of web_song_link.cpp, while the program waits.
//
// One link per page: the exported functions find it through Current().
#pragma once

#include <functional>

#include "frontends/web/model/song_card.h"

namespace kvt8::web {

class WebSongLink final : public SongLink {
 public:
  WebSongLink();
  ~WebSongLink();
  WebSongLink(const WebSongLink&) = delete;
  WebSongLink& operator=(const WebSongLink&) = delete;

  static WebSongLink* Current();

  // Where the page's reports and stalls go. Pre: `card` outlives the link's use.
  void ReportTo(SongCard& card) { card_ = &card; }
  // Called once, when the page first plays the song: it can be heard.
  void OnFirstHeard(std::function<void()> heard) { on_first_heard_ = std::move(heard); }

  bool Open(std::uint32_t frames_per_second) override;
  void Close() override;
  void InitPlayer(std::span<const std::uint8_t> first_module,
                  std::span<const std::uint8_t> second_module) override;
  void ResetPlayer() override;
  void StartSubsong(std::uint16_t subsong) override;
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                            std::uint8_t first_high_voice) override;
  void AdvancePlayer(std::uint32_t ticks) override;
  void Drive(std::uint32_t run, std::uint32_t divisor, std::uint32_t clocks_until_tick) override;
  void Coast() override;

  // --- From the page ---
  void Reported(std::uint32_t run, double frames_driven, double seen_at_ms);
  void Stalled();
  void FirstHeard();

 private:
  SongCard* card_ = nullptr;
  std::function<void()> on_first_heard_;
};

}  // namespace kvt8::web
