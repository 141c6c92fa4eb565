// The keyboard half of a PC BIOS: the default keyboard interrupt handler, which
// keeps the shift, ctrl and alt state, turns make codes into the 16-bit key codes
// that "wait for a key" returns (scan code high, character low) and keeps them in a
// 15-key buffer. Further keys are dropped while the buffer is full, as on a PC.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kvt8::platform {

// Whatever the keyboard interrupt vector points at: called once for every byte the
// keyboard controller delivers.
class KeyInterruptHandler {
 public:
  virtual void OnKeyboardByte(std::uint8_t scan_code) = 0;

 protected:
  ~KeyInterruptHandler() = default;
};

// The shift and lock keys' state as the BIOS keeps it: which of Shift, Ctrl and Alt
// are held, and whether Caps Lock and Num Lock are on.
struct ShiftState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};
// Translates one make code to the key code "wait for a key" (function 00h) returns,
// given the shift state; nullopt for keys that give no code (shift keys, and
// combinations the BIOS ignores).
std::optional<std::uint16_t> TranslateMake(std::uint8_t make_code, bool grey,
                                           const ShiftState& state);

// The keyboard's bytes read as keys: E0h marks the next code as a grey key's, and
// the Pause key's bytes (E1h and the two after it) are no key.
class ScanCodeReader {
 public:
  struct Key {
    std::uint8_t make = 0;
    bool grey = false;
    bool released = false;
  };
  // The key whose code `byte` completes; none for a prefix or Pause byte.
  std::optional<Key> Read(std::uint8_t byte);
  // Forgets a prefix read last.
  void Reset() {
    prefix_e0_ = false;
    pause_bytes_left_ = 0;
  }

 private:
  bool prefix_e0_ = false;
  int pause_bytes_left_ = 0;
};

// Which Shift, Ctrl and Alt keys are down, left and right apart.
class HeldModifiers {
 public:
  // Takes a modifier key's make or break; returns false (and changes nothing)
  // for any other key.
  bool Follow(const ScanCodeReader::Key& key);
  bool Shift() const { return left_shift_ || right_shift_; }
  bool Ctrl() const { return left_ctrl_ || right_ctrl_; }
  bool Alt() const { return left_alt_ || right_alt_; }

 private:
  bool left_shift_ = false;
  bool right_shift_ = false;
  bool left_ctrl_ = false;
  bool right_ctrl_ = false;
  bool left_alt_ = false;
  bool right_alt_ = false;
};

class KeyboardBios final : public KeyInterruptHandler {
 public:
  static constexpr int kBufferKeys = 15;

  void OnKeyboardByte(std::uint8_t scan_code) override;

  bool KeyAvailable() const { return count_ > 0; }
  // Takes the oldest key code from the buffer, if any.
  std::optional<std::uint16_t> TakeKey();

  const ShiftState& Shifts() const { return state_; }

  // The keyboard is back after another handler had it: the makes and breaks of
  // the modifier keys meanwhile went there, so the Shift, Ctrl and Alt state is
  // taken from `held`, what the keys are doing now. Otherwise a modifier released
  // meanwhile would stay down here and change every key that follows.
  void RegainKeyboard(const HeldModifiers& held);

 private:
  void Store(std::uint16_t key_code);
  void UpdateShiftState();

  ShiftState state_;
  ScanCodeReader reader_;
  HeldModifiers held_;
  bool caps_lock_held_ = false;
  bool num_lock_held_ = false;
  std::array<std::uint16_t, kBufferKeys> buffer_{};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace kvt8::platform
