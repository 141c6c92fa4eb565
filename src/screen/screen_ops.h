// Setting the display up and moving cells in bulk: whole pictures, whole-screen
// saves, rectangles and attribute runs. Callers keep every rectangle and run inside
// the screen; nothing here checks.
#pragma once

#include <cstdint>
#include <span>

#include "screen/text_screen.h"
#include "screen/video_bios.h"

namespace kvt8::screen {

// Text mode 3 (all cells 20h in 07h), display page 0, cursor hidden.
void InitTextDisplay(VideoBios& bios);

void ShowImage(TextScreen& screen, ScreenImageView image);
void SaveScreen(const TextScreen& screen, std::span<std::uint8_t, kScreenBytes> buffer);
void RestoreScreen(TextScreen& screen, std::span<const std::uint8_t, kScreenBytes> buffer);

// A rectangle of width x height cells from `top_left`, kept row after row with no
// gap in a buffer of width * height * 2 bytes.
void SaveRect(const TextScreen& screen, ScreenOffset top_left, std::uint8_t width,
              std::uint8_t height, std::span<std::uint8_t> buffer);
void RestoreRect(TextScreen& screen, ScreenOffset top_left, std::uint8_t width, std::uint8_t height,
                 std::span<const std::uint8_t> buffer);

// Sets the attribute of `count` cells from `offset` on; characters stay.
void PaintAttributes(TextScreen& screen, ScreenOffset offset, std::uint8_t count,
                     std::uint8_t attribute);

}  // namespace kvt8::screen
