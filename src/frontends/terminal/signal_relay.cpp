#include "frontends/terminal/signal_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "frontends/terminal/terminal_device.h"

namespace kvt8::terminal {
namespace {

constexpr std::array kEnding = {SIGTERM, SIGHUP,    SIGQUIT, SIGINT, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT};
constexpr std::array kControl = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array kCrashes = {SIGSEGV, SIGBUS, SIGFPE,  SIGABRT, SIGILL,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr std::size_t kRelayedCount = kEnding.size() + kControl.size();

int g_pipe[2] = {-1, -1};
// Lock-free atomics: read and written by handlers on any thread.
std::atomic<int> g_ending_waiting{0};  // an ending signal the program has not taken yet
std::atomic<bool> g_ending_seen{false};
std::atomic<int> g_blocking_calls{0};
std::array<struct sigaction, kRelayedCount> g_previous_relayed{};
std::array<struct sigaction, kCrashes.size()> g_previous_crashes{};
struct sigaction g_previous_pipe {};
// The crash handlers' own stack: a stack overflow leaves none to run them on. For
// the thread that made the relay, the program's, where the reader's work runs.
std::vector<unsigned char> g_crash_stack;
stack_t g_previous_stack{};
bool g_stack_installed = false;

void InstallCrashStack() {
  const long minimum = ::sysconf(_SC_SIGSTKSZ);
  constexpr std::size_t kCrashStackBytes = 64 * 1024;  // the restore's few calls and more
  g_crash_stack.resize(std::max(kCrashStackBytes, static_cast<std::size_t>(std::max(minimum, 0L))));
  stack_t stack{};
  stack.ss_sp = g_crash_stack.data();
  stack.ss_size = g_crash_stack.size();
  g_stack_installed = ::sigaltstack(&stack, &g_previous_stack) == 0;
}

void RemoveCrashStack() {
  if (g_stack_installed) ::sigaltstack(&g_previous_stack, nullptr);
  g_stack_installed = false;
  g_crash_stack = {};
}

int RelayedAt(std::size_t i) {
  return i < kEnding.size() ? kEnding[i] : kControl[i - kEnding.size()];
}

// Restores the terminal and lets `signal_number` end the process the default way.
// From a handler (with the signal blocked there) it ends the process as the
// handler returns; elsewhere at once.
void EndNow(int signal_number) {
  TerminalDevice::RestoreFromSignalHandler();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void OnRelayedSignal(int signal_number) {
  const int saved_errno = errno;
  if (SignalRelay::Terminates(signal_number)) {
    // A second ending signal (the program may be stuck on its way out), or one the
    // program cannot take because it is blocked outside its loop: end right here.
    // (Waiting is noted before the blocking calls are read, as EnterBlockingCall
    // does the opposite: one of the two sees the other.)
    g_ending_waiting.store(signal_number);
    if (g_ending_seen.exchange(true) || g_blocking_calls.load() > 0) EndNow(signal_number);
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
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, &previous);
}

}  // namespace

SignalRelay::SignalRelay() {
  if (g_pipe[0] >= 0) throw std::logic_error("one SignalRelay at a time");
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    throw std::system_error(errno, std::generic_category(), "no pipe for the signals");
  }
  g_ending_waiting.store(0);
  g_ending_seen.store(false);
  for (std::size_t i = 0; i < kRelayedCount; ++i) {
    Install(RelayedAt(i), OnRelayedSignal, SA_RESTART, g_previous_relayed[i]);
  }
  InstallCrashStack();
  for (std::size_t i = 0; i < kCrashes.size(); ++i) {
    Install(kCrashes[i], OnCrashSignal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK,
            g_previous_crashes[i]);
  }
  Install(SIGPIPE, SIG_IGN, 0, g_previous_pipe);
}

SignalRelay::~SignalRelay() {
  for (std::size_t i = 0; i < kRelayedCount; ++i)
    ::sigaction(RelayedAt(i), &g_previous_relayed[i], nullptr);
  for (std::size_t i = 0; i < kCrashes.size(); ++i)
    ::sigaction(kCrashes[i], &g_previous_crashes[i], nullptr);
  ::sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  RemoveCrashStack();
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
    for (ssize_t i = 0; i < n; ++i) {
      signals.push_back(bytes[i]);
      if (Terminates(bytes[i])) g_ending_waiting.store(0);
    }
  }
  return signals;
}

bool SignalRelay::Terminates(int signal_number) {
  for (const int s : kEnding) {
    if (s == signal_number) return true;
  }
  return false;
}

void SignalRelay::StopHere(int signal_number) {
  struct sigaction mine {};
  ::sigaction(signal_number, nullptr, &mine);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // stops the process; returns after SIGCONT
  ::sigaction(signal_number, &mine, nullptr);
}

void SignalRelay::EnterBlockingCall() {
  g_blocking_calls.fetch_add(1);
  // A signal that came just before would wait behind this call: act on it now.
  if (const int waiting = g_ending_waiting.load(); waiting != 0) EndNow(waiting);
}

void SignalRelay::LeaveBlockingCall() { g_blocking_calls.fetch_sub(1); }

}  // namespace kvt8::terminal
