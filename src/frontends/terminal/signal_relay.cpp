#include "frontends/terminal/signal_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "frontends/terminal/terminal_device.h"

namespace kvt8::terminal {
namespace {

constexpr std::array<int, 7> kRelayed = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 5> kCrashes = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_termination_pending = 0;
std::array<struct sigaction, kRelayed.size()> g_previous_relayed{};
std::array<struct sigaction, kCrashes.size()> g_previous_crashes{};

void OnRelayedSignal(int signal_number) {
  const int saved_errno = errno;
  if (SignalRelay::Terminates(signal_number)) {
    if (g_termination_pending != 0) {
      // A second ending signal before the program took the first: it may be stuck,
      // so restore and end right here.
      TerminalDevice::RestoreFromSignalHandler();
      ::signal(signal_number, SIG_DFL);
      ::raise(signal_number);
    }
    g_termination_pending = 1;
  }
  const auto byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnCrashSignal(int signal_number) {
  TerminalDevice::RestoreFromSignalHandler();
  // SA_RESETHAND has put the default action back; the re-raised signal is taken as
  // soon as this handler returns (or at once, for a fault that repeats).
  ::raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags, struct sigaction& previous) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, &previous);
}

}  // namespace

SignalRelay::SignalRelay() {
  if (g_pipe[0] >= 0) throw std::logic_error("one SignalRelay at a time");
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
  g_termination_pending = 0;
  for (std::size_t i = 0; i < kRelayed.size(); ++i) {
    Install(kRelayed[i], OnRelayedSignal, SA_RESTART, g_previous_relayed[i]);
  }
  for (std::size_t i = 0; i < kCrashes.size(); ++i) {
    Install(kCrashes[i], OnCrashSignal, SA_RESETHAND | SA_NODEFER, g_previous_crashes[i]);
  }
}

SignalRelay::~SignalRelay() {
  for (std::size_t i = 0; i < kRelayed.size(); ++i) ::sigaction(kRelayed[i], &g_previous_relayed[i], nullptr);
  for (std::size_t i = 0; i < kCrashes.size(); ++i) ::sigaction(kCrashes[i], &g_previous_crashes[i], nullptr);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

int SignalRelay::ReadFd() const { return g_pipe[0]; }

std::vector<int> SignalRelay::Take() {
  std::vector<int> signals;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) signals.push_back(bytes[i]);
  }
  return signals;
}

bool SignalRelay::Terminates(int signal_number) {
  return signal_number == SIGTERM || signal_number == SIGHUP || signal_number == SIGQUIT ||
         signal_number == SIGINT;
}

void SignalRelay::StopHere(int signal_number) {
  struct sigaction mine{};
  ::sigaction(signal_number, nullptr, &mine);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // stops the process; returns after SIGCONT
  ::sigaction(signal_number, &mine, nullptr);
}

}  // namespace kvt8::terminal
