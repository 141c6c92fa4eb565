// A terminal emulator (libvterm) to check what the reader sends a terminal: feed it
// the bytes, then read back each cell's character and colours and the terminal's
// modes (alternate screen, cursor visibility).
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kvt8::testing {

class VtermScreen {
 public:
  struct Cell {
    char32_t character = 0;
    int foreground_index = -1;  // palette index, -1 when the colour is RGB
    int background_index = -1;
    std::uint8_t fg_red = 0, fg_green = 0, fg_blue = 0;
    std::uint8_t bg_red = 0, bg_green = 0, bg_blue = 0;
    bool bold = false;
    bool reverse = false;
  };

  // `utf8` off: bytes are single characters, as on a terminal in a locale that is
  // not UTF-8.
  VtermScreen(int rows, int columns, bool utf8 = true)
      : vt_(vterm_new(rows, columns)), utf8_(utf8) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.settermprop = &VtermScreen::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;
  ~VtermScreen() { vterm_free(vt_); }

  // Bytes as they come, in pieces of any size: a character cut between two pieces
  // waits for its rest, since libvterm (0.1.4) turns a character cut at the end of a
  // piece that begins with ASCII into U+FFFD.
  void Feed(std::string_view bytes) {
    held_.append(bytes);
    const std::size_t whole = held_.size() - (utf8_ ? CutCharacterAtEnd(held_) : 0);
    vterm_input_write(vt_, held_.data(), whole);
    vterm_screen_flush_damage(screen_);
    held_.erase(0, whole);
  }
  void Resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  Cell At(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    Cell out;
    out.character = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.bold = c.attrs.bold != 0;
    out.reverse = c.attrs.reverse != 0;
    if (VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg))
      out.foreground_index = c.fg.indexed.idx;
    if (VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
      out.background_index = c.bg.indexed.idx;
    VTermColor fg = c.fg, bg = c.bg;
    vterm_screen_convert_color_to_rgb(screen_, &fg);
    vterm_screen_convert_color_to_rgb(screen_, &bg);
    out.fg_red = fg.rgb.red, out.fg_green = fg.rgb.green, out.fg_blue = fg.rgb.blue;
    out.bg_red = bg.rgb.red, out.bg_green = bg.rgb.green, out.bg_blue = bg.rgb.blue;
    return out;
  }

  // The characters of a run of cells, as UTF-8.
  std::string Text(int row, int column, int count) const {
    std::string out;
    for (int c = column; c < column + count; ++c) {
      const char32_t ch = At(row, c).character;
      if (ch < 0x80) {
        out += static_cast<char>(ch);
      } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
      }
    }
    return out;
  }

  bool AltScreen() const { return alt_screen_; }
  bool CursorVisible() const { return cursor_visible_; }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  // How many bytes at the end of `bytes` begin a UTF-8 sequence they do not finish.
  static std::size_t CutCharacterAtEnd(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    return 1;
  }

  VTerm* vt_;
  bool utf8_ = true;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  std::string held_;  // the start of a character whose rest has not come yet
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
};

}  // namespace kvt8::testing
