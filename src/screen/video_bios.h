// The video BIOS services that setting the display up needs, as the screen layer
// sees them: the PC (platform::Pc) provides them, so this layer names no one above it.
#pragma once

#include <cstdint>

namespace kvt8::screen {

class VideoBios {
 public:
  // Text mode 3: every cell 20h in 07h, the normal cursor at the top-left corner.
  virtual void SetVideoMode3() = 0;
  virtual void SelectDisplayPage0() = 0;
  // A start line with bit 5 set, or below the end line, hides the cursor.
  virtual void SetCursorShape(std::uint8_t start_line, std::uint8_t end_line) = 0;

 protected:
  ~VideoBios() = default;
};

}  // namespace kvt8::screen
