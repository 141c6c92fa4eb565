#include "frontends/window/window_host.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>

#include "frontends/kit/standard_output.h"
#include "frontends/window/scancode_map.h"
#include "frontends/window/x11_watch.h"

namespace kvt8::window {
namespace {

// A present that lasts at least this long, in the median of a few, waits for the
// display (a refresh rate of 250 Hz or less); a renderer that only claims vsync
// returns at once.
constexpr auto kPacedFrame = std::chrono::milliseconds(4);
constexpr int kWarmUpFrames = 2;
constexpr int kTimedFrames = 3;
// The share of the screen's usable area that the first window may take.
constexpr int kUsablePercent = 90;

SDL_Rect ToSdl(const vga::Rect& r) { return {r.x, r.y, r.width, r.height}; }

void SetDrawColour(SDL_Renderer* renderer, std::uint32_t argb) {
  SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                         static_cast<Uint8>(argb), 0xFF);
}

// The window's events the reader has no use for; ignored, they never wake it.
constexpr SDL_EventType kIgnoredEvents[] = {
    SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,   SDL_TEXTINPUT,
    SDL_TEXTEDITING, SDL_FINGERDOWN,      SDL_FINGERUP,      SDL_FINGERMOTION, SDL_KEYMAPCHANGED,
    SDL_DROPFILE,    SDL_DROPTEXT,        SDL_DROPBEGIN,     SDL_DROPCOMPLETE, SDL_CLIPBOARDUPDATE,
};

bool NonEmpty(const char* value) { return value != nullptr && value[0] != '\0'; }

bool IsInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

// Whether `list`, SDL_VIDEODRIVER's comma-separated names, names `driver`.
bool Names(const char* list, std::string_view driver) {
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    if (name.size() == driver.size() &&
        std::equal(name.begin(), name.end(), driver.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// The first window's size: the picture at the scale asked for, else at the largest
// that fits `room`; at whole factors only, the picture those factors draw, so that
// the window shows the scale it was sized for.
vga::Size FirstWindowSize(const WindowOptions& options, vga::Size room) {
  if (options.integer_scale) {
    const vga::Factors factors = options.scale > 0
                                     ? vga::WholeFactorsAtScale(options.scale, options.shape)
                                     : vga::WholeFactors(room, options.shape);
    return vga::WholePictureSize(factors);
  }
  const int scale = options.scale > 0 ? options.scale : vga::LargestScaleIn(room, options.shape);
  return vga::PictureSizeAtScale(scale, options.shape);
}

// The least the window may be: the picture at scale 1, below which whole rows and
// columns of pixels would drop out.
vga::Size LeastWindowSize(const WindowOptions& options) {
  return options.integer_scale ? vga::WholePictureSize({1, 1})
                               : vga::PictureSizeAtScale(1, options.shape);
}

}  // namespace

WindowHost::WindowHost(const WindowOptions& options)
    : options_(options), credits_(options.standard_output_fd) {
  // A reader left open is no reason to keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SDL's own software renderer, straight to the X server: a frame is one small
  // scaled copy, drawn only on a change. A GL renderer costs far more where GL is
  // itself emulated in software (Mesa's llvmpipe: some 100 MB and a thread per
  // core). SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment
  // still choose otherwise (a GL renderer then brings vsync).
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // SIGINT and SIGTERM keep their usual effect, as in the terminal reader; SDL would
  // turn them into a quit event, which would pass for the user closing the window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A write to a pipe or socket whose other end has gone (the credits' reader, the X
  // server) fails instead of killing the process: each has its own answer.
  std::signal(SIGPIPE, SIG_IGN);
  // The window systems worth trying, unless the user names drivers: Wayland only
  // where a session says it has one (else libwayland writes its own complaint).
  SDL_SetHintWithPriority(
      SDL_HINT_VIDEODRIVER,
      NonEmpty(std::getenv("WAYLAND_DISPLAY")) ? "x11,wayland,kmsdrm" : "x11,kmsdrm",
      SDL_HINT_DEFAULT);
  x11::InstallHandlers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw WindowUnavailable(std::string("no display to open a window on (") + SDL_GetError() + ")");
  }
  video_initialised_ = true;
  // SDL's offscreen and dummy drivers show nothing: a window there would run unseen
  // for ever. Only a user who names one gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && IsInvisibleDriver(driver) &&
      !Names(std::getenv("SDL_VIDEODRIVER"), driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_initialised_ = false;
    throw WindowUnavailable(std::string("no display to open a window on (only SDL's ") + driver +
                            " video driver answered)");
  }
  try {
    OpenWindow();
  } catch (...) {
    CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw;
  }
  for (SDL_EventType type : kIgnoredEvents) SDL_EventState(type, SDL_IGNORE);
  // On X11, the raw events too (to the event filter only): SDL does not report the
  // window's destruction.
  if (x11::WatchWindow(window_)) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StopTextInput();
  // Keys are taken as SDL reads them from the window system, before its own queue:
  // that queue is bounded too, and a flood would fill it and lose what comes after
  // (the Alt-X that ends the flood), where the keyboard's buffer drops the flood.
  wake_event_ = SDL_RegisterEvents(2);
  if (wake_event_ == static_cast<Uint32>(-1)) wake_event_ = SDL_USEREVENT;
  keys_event_ = wake_event_ + 1;
  SDL_SetEventFilter(&WindowHost::FilterEvent, this);
  const std::lock_guard<std::mutex> lock(wake_mutex_);
  wake_open_ = true;
}

WindowHost::~WindowHost() {
  CloseWindow();
  if (video_initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  credits_.Finish();
}

void WindowHost::OpenWindow() {
  SDL_Rect usable{0, 0, 1024, 768};
  if (options_.scale <= 0) SDL_GetDisplayUsableBounds(0, &usable);
  const vga::Size size =
      FirstWindowSize(options_, {usable.w * kUsablePercent / 100, usable.h * kUsablePercent / 100});
  windowed_size_ = size;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("kvt8", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, flags);
  if (window_ == nullptr) {
    throw WindowUnavailable(std::string("the window system gave no window (") + SDL_GetError() +
                            ")");
  }
  const vga::Size least = LeastWindowSize(options_);
  SDL_SetWindowMinimumSize(window_, least.width, least.height);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    throw WindowUnavailable(std::string("no renderer for the window (") + SDL_GetError() + ")");
  }
  sharp_.emplace(renderer_);

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  // SDL's software renderer only pretends, with a sleep of its own; others are timed.
  const bool claims_vsync =
      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && std::strcmp(info.name, "software") != 0;
  vsync_ = claims_vsync && PresentsArePaced();
  if (!vsync_) SDL_RenderSetVSync(renderer_, 0);
}

bool WindowHost::PresentsArePaced() {
  const auto frame = [&] {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xFF);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  };
  // The first frames may be slow for reasons of their own (a GL emulated in
  // software compiles its shaders then) or taken at once whatever the pacing.
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  std::array<std::chrono::steady_clock::duration, kTimedFrames> lengths{};
  for (auto& length : lengths) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    length = std::chrono::steady_clock::now() - start;
  }
  std::sort(lengths.begin(), lengths.end());
  return lengths[lengths.size() / 2] >= kPacedFrame;
}

void WindowHost::CloseWindow() {
  SDL_SetEventFilter(nullptr, nullptr);
  {
    const std::lock_guard<std::mutex> lock(wake_mutex_);
    wake_open_ = false;
  }
  sharp_.reset();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
}

platform::Nanoseconds WindowHost::Now() {
  return std::chrono::duration_cast<platform::Nanoseconds>(std::chrono::steady_clock::now() -
                                                           origin_);
}

void WindowHost::Present(const screen::TextScreen& screen) {
  if (!Showing()) return;
  last_screen_ = screen;
  const std::optional<vga::RowSpan> rows = rasterizer_.Update(screen);
  if (rows) {
    sharp_->Changed(*rows);
    have_screen_ = true;
  }
  if (rows || border_colour_ != shown_border_colour_) DrawFrame();
}

void WindowHost::DrawFrame() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const vga::Size output{width, height};
  const vga::Placement place = options_.integer_scale
                                   ? vga::PlaceWholePicture(output, options_.shape)
                                   : vga::PlacePicture(output, options_.shape);
  // At whole scales only, the margin's colour runs on to the window's edges.
  const bool surround_in_border = options_.integer_scale && have_screen_;
  SetDrawColour(renderer_, vga::ArgbOf(surround_in_border ? border_colour_ : 0));
  SDL_RenderClear(renderer_);
  if (have_screen_) {
    SetDrawColour(renderer_, vga::ArgbOf(border_colour_));
    const SDL_Rect picture = ToSdl(place.picture);
    SDL_RenderFillRect(renderer_, &picture);
    sharp_->Draw(rasterizer_.Pixels(), ToSdl(place.text));
  }
  SDL_RenderPresent(renderer_);
  shown_border_colour_ = border_colour_;
  if (options_.frame_log_fd >= 0) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char line[48];
    const int length =
        std::snprintf(line, sizeof line, "%lld %d\n",
                      static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec,
                      have_screen_ ? border_colour_ : -1);
    kit::WriteAllTo(options_.frame_log_fd, line, static_cast<std::size_t>(length));
  }
}

void WindowHost::SetBorderColour(std::uint8_t colour) {
  border_colour_ = colour & 0x0F;
  if (Showing() && have_screen_ && border_colour_ != shown_border_colour_) DrawFrame();
}

bool WindowHost::WaitForInput(platform::ScanCodeSink& sink,
                              std::optional<platform::Nanoseconds> deadline) {
  bool woken = false;
  SDL_Event event;
  for (;;) {
    x11::ThinKeyFlood();
    while (SDL_PollEvent(&event) != 0) woken = Handle(event) || woken;
    EndIfDestroyed();
    batch_.clear();
    keyboard_.TakeBatch(batch_);
    if (!batch_.empty()) {
      for (std::uint8_t byte : batch_) sink.DeliverScanCode(byte);
      return true;
    }
    if (woken) return false;
    const platform::Nanoseconds now = Now();
    if (deadline && now >= *deadline) return false;
    int got = 0;
    if (deadline) {
      // SDL waits in whole milliseconds, so it waits the whole ones and a plain
      // sleep the last fraction: the wait ends on its deadline, not up to a
      // millisecond after. Events met in that fraction are taken right after it.
      const auto left = *deadline - now;
      const auto whole_ms = std::chrono::floor<std::chrono::milliseconds>(left).count();
      if (whole_ms < 1) {
        std::this_thread::sleep_for(left);
        continue;
      }
      got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(whole_ms, INT_MAX)));
    } else {
      got = SDL_WaitEvent(&event);
    }
    if (got != 0) woken = Handle(event) || woken;
    EndIfDestroyed();
  }
}

void WindowHost::EndIfDestroyed() {
  if (window_gone_ || !x11::WindowDestroyed()) return;
  // Destroyed by another client: as if the user had closed it, once; nothing is
  // drawn on it any more.
  window_gone_ = true;
  throw platform::StopRequested{};
}

bool WindowHost::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw platform::StopRequested{};
    case SDL_KEYDOWN:  // only Alt-Enter's press gets past the filter
      ToggleFullscreen();
      return false;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw platform::StopRequested{};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (Showing()) DrawFrame();
          break;
        default:
          break;
      }
      return false;
    case SDL_RENDER_DEVICE_RESET:
      // The texture went with the device: a new one, drawn whole.
      if (Showing()) {
        sharp_->Lost();
        rasterizer_.Invalidate();
        if (have_screen_) Present(last_screen_);
      }
      return false;
    default:
      if (event.type == wake_event_) {
        wake_pending_.store(false);
        return true;
      }
      if (event.type == keys_event_) keys_event_queued_ = false;
      return false;
  }
}

int SDLCALL WindowHost::FilterEvent(void* host, SDL_Event* event) {
  auto& self = *static_cast<WindowHost*>(host);
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      x11::ThinKeyFlood();  // before SDL looks through the queue again
      // Alt-Enter's press goes on to the event loop, which toggles fullscreen.
      if (self.TakeKey(event->key)) return 1;
      // A wait in SDL ends only for a queued event: one stands for the keys taken.
      if (!self.keys_event_queued_ && self.keyboard_.HasBytes()) {
        SDL_Event keys{};
        keys.type = self.keys_event_;
        self.keys_event_queued_ = SDL_PushEvent(&keys) == 1;
      }
      return 0;
    case SDL_SYSWMEVENT:
      x11::NoteEvent(event->syswm.msg);  // every X event: none is queued
      return 0;
    case SDL_WINDOWEVENT:
      // In order with the keys around it.
      if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) self.keyboard_.ReleaseAll();
      return 1;
    default:
      return 1;
  }
}

bool WindowHost::TakeKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  // Taken for every key event, so that a press's label never goes to a later key.
  const std::optional<char32_t> x11_label = x11::TakeKeyLabel();
  if (key.type == SDL_KEYUP) {
    keyboard_.Release(code);
    return false;
  }
  const bool alt_held = (key.keysym.mod & KMOD_ALT) != 0;
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  if (enter && key.repeat == 0 && alt_held) {
    keyboard_.Withhold(code);
    return true;
  }
  kit::KeyScanBytes codes = CodesForKey(code, x11_label.value_or(LabelOf(key.keysym.sym)),
                                        (key.keysym.mod & KMOD_SHIFT) != 0);
  // Alt as a modifier state alone, with no Alt key down (a virtual keyboard's): the
  // program sees Alt go down around the key, so that Alt-X and Alt-Q act as
  // Alt-Enter does.
  const bool alt_key = code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT;
  if (alt_held && !alt_key && !keyboard_.IsDown(SDL_SCANCODE_LALT) &&
      !keyboard_.IsDown(SDL_SCANCODE_RALT)) {
    codes.make = WithAltAround(codes.make);
  }
  keyboard_.Press(code, codes);
  return false;
}

void WindowHost::ToggleFullscreen() {
  if (!Showing()) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    restore_size_ = (flags & SDL_WINDOW_MAXIMIZED) == 0;
    if (restore_size_) SDL_GetWindowSize(window_, &windowed_size_.width, &windowed_size_.height);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_SetWindowFullscreen(window_, 0);
  // Where no window manager takes the window back to its size (a bare X server),
  // SDL would go on drawing for the whole screen: the size is asked for again.
  if (restore_size_) SDL_SetWindowSize(window_, windowed_size_.width, windowed_size_.height);
}

void WindowHost::Wake() {
  const std::lock_guard<std::mutex> lock(wake_mutex_);
  if (!wake_open_) return;                   // nothing waits in the window's events any more
  if (wake_pending_.exchange(true)) return;  // one queued wake-up is enough
  SDL_Event event{};
  event.type = wake_event_;
  if (SDL_PushEvent(&event) != 1) wake_pending_.store(false);
}

void WindowHost::VideoModeSet(platform::DisplayHandover handover) {
  if (handover != platform::DisplayHandover::kHandBack || handed_back_) return;
  // The window goes from the screen now; it is destroyed with the host, once no
  // other thread (the sound card's) can send an event through it any more.
  handed_back_ = true;
  if (window_ != nullptr) SDL_HideWindow(window_);
}

void WindowHost::WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  // On a terminal, as the terminal reader prints them: in the locale's character set.
  credits_.Write(bytes);
}

platform::Nanoseconds WindowHost::NextRetraceEnd(
    platform::Nanoseconds now, std::optional<platform::Nanoseconds> previous_end) {
  // With vsync the present that follows the redraw is what waits for the frame.
  if (vsync_ && Showing()) return now;
  return Host::NextRetraceEnd(now, previous_end);
}

}  // namespace kvt8::window
