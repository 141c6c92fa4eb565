// The bytes a PC keyboard sends for one key event, in scan code set 1: a make, a
// break, or a longer sequence for the keys that have one (E0h before the grey
// keys; Print Screen and Pause), at most six bytes.
#pragma once

#include <array>
#include <cstdint>

namespace kvt8::kit {

struct ScanBytes {
  std::array<std::uint8_t, 6> bytes{};
  std::uint8_t length = 0;

  bool Empty() const { return length == 0; }
  friend bool operator==(const ScanBytes&, const ScanBytes&) = default;
};

// What one key sends: its make for a press and for every typematic repeat, its
// break for the release. An empty make: the key is not on a PC keyboard. An empty
// break: nothing on the release (Pause).
struct KeyScanBytes {
  ScanBytes make;
  ScanBytes brk;
};

}  // namespace kvt8::kit
