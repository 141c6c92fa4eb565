// The environment a benchmark hands a process it spawns: the benchmark's own, with
// some variables ("NAME=value") put in front, where getenv finds them first, so
// they win over one of the same name the benchmark was started with.
#pragma once

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace kvt8::bench {

class SpawnEnvironment {
 public:
  explicit SpawnEnvironment(std::vector<std::string> extra) : extra_(std::move(extra)) {
    for (std::string& e : extra_) pointers_.push_back(e.data());
    for (char** e = environ; *e != nullptr; ++e) pointers_.push_back(*e);
    pointers_.push_back(nullptr);
  }
  SpawnEnvironment(const SpawnEnvironment&) = delete;
  SpawnEnvironment& operator=(const SpawnEnvironment&) = delete;

  // For posix_spawn's envp: valid while this object lives.
  char** Get() { return pointers_.data(); }

 private:
  std::vector<std::string> extra_;
  std::vector<char*> pointers_;
};

}  // namespace kvt8::bench
