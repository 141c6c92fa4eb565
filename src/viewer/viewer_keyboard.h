// The keyboard while an article is on screen: the viewer's handler sits in the
// keyboard interrupt vector, keeps the key flags and passes nothing on, so no key
// pressed in the viewer ever reaches the BIOS buffer that the menu reads.
//
// The vector's entry only queues each byte; the viewer's loop runs KeyInterrupt
// for one queued byte at a time and looks at the flags in between. A PC's busy
// loop sees each byte on its own, since bytes come milliseconds apart; queueing
// keeps that true when the host hands several over at once (a make and its break
// together still act once).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/keyboard_bios.h"
#include "platform/pc.h"
#include "viewer/key_states.h"

namespace kvt8::viewer {

class ViewerKeyboard final : private platform::KeyInterruptHandler {
 public:
  // Pre: `pc` outlives this.
  explicit ViewerKeyboard(platform::Pc& pc) : pc_(pc) {}
  ViewerKeyboard(const ViewerKeyboard&) = delete;
  ViewerKeyboard& operator=(const ViewerKeyboard&) = delete;
  ~ViewerKeyboard() { RemoveKeyHandler(); }

  // ClearKeyStates, then this handler into the keyboard vector, the one that was
  // there into SavedKeyVector. Pre: not installed.
  void InstallKeyHandler();
  // The handler in SavedKeyVector back into the vector, if one is held, and
  // SavedKeyVector emptied. Bytes still queued are dropped, not passed on: they
  // arrived while the viewer had the keyboard, and no key pressed in the viewer
  // reaches the menu.
  void RemoveKeyHandler();
  // Runs KeyInterrupt for the oldest queued byte; false when none is queued.
  bool RunQueuedInterrupt();

  KeyStates& States() { return states_; }
  const KeyStates& States() const { return states_; }
  // The handler to give the vector back to; null when none is held.
  const platform::KeyInterruptHandler* SavedKeyVector() const { return saved_key_vector_; }

 private:
  void OnKeyboardByte(std::uint8_t byte) override;

  static constexpr std::size_t kQueueBytes = 64;

  platform::Pc& pc_;
  KeyStates states_;
  platform::KeyInterruptHandler* saved_key_vector_ = nullptr;
  std::array<std::uint8_t, kQueueBytes> queue_{};
  std::size_t queue_head_ = 0;
  std::size_t queued_ = 0;
};

}  // namespace kvt8::viewer
