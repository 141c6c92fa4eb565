// The sound card's output on a web page: Web Audio through web_audio.pre.js. The
// page's ScriptProcessorNode asks for each buffer on the page's one thread, while
// the program is suspended in a wait, and the card fills it there; so the card's
// AudioSource calls never meet one of the program's steps. The page tells the
// card when the output has stalled (before the first gesture the browser does not
// let the context run at all), and the card keeps the timer on the wall clock
// meanwhile.
//
// One output per page: the exported functions find it through Current().
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "music/audio_output.h"

namespace kvt8::web {

class WebAudioOutput final : public music::AudioOutput {
 public:
  WebAudioOutput();
  ~WebAudioOutput() override;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  static WebAudioOutput* Current();

  // True when the page has Web Audio at that rate; nothing is asked for until
  // Start, and nothing is heard until the page's first gesture.
  bool Open(std::uint32_t frames_per_second, music::AudioSource& source) override;
  void Start() override;
  void Close() override;

  // Called once, when the page first plays a buffer: the song can be heard.
  void OnFirstHeard(std::function<void()> heard) { on_first_heard_ = std::move(heard); }

  // --- From the page ---
  // The next `frames` stereo frames, the first of them due at `due_at_ms` on
  // performance.now() (the audio clock's time for it, web_audio.pre.js); the
  // buffer stays valid until the next call.
  const std::int16_t* Fill(std::size_t frames, double due_at_ms);
  void Stalled();
  void FirstHeard();

 private:
  music::AudioSource* source_ = nullptr;  // while open
  bool started_ = false;
  std::vector<std::int16_t> buffer_;
  std::function<void()> on_first_heard_;
};

}  // namespace kvt8::web
