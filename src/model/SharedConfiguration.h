#pragma once
// The one configuration of a running program, shared by the window thread and one job thread.
//
// Every access goes through Lock(), which hands out the configuration together with the lock
// that guards it, so no code can reach the fields without holding it. Keep a lock only for a
// short piece of work, and never while waiting for the user or for another thread: a job asks
// for a password or shows a message without holding it. The mutex is recursive because the
// window thread can re-enter (a message box's event loop may run a handler that locks again).

#include <mutex>

#include "model/LoggerConfiguration.h"

namespace strandix {

class LockedConfiguration {
 public:
  LockedConfiguration(std::recursive_mutex& mutex, LoggerConfiguration& config)
      : lock_(mutex), config_(config) {}
  LoggerConfiguration* operator->() const { return &config_; }
  LoggerConfiguration& operator*() const { return config_; }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  LoggerConfiguration& config_;
};

class SharedConfiguration {
 public:
  SharedConfiguration() = default;
  SharedConfiguration(const SharedConfiguration&) = delete;
  SharedConfiguration& operator=(const SharedConfiguration&) = delete;

  LockedConfiguration Lock() { return LockedConfiguration(mutex_, config_); }

 private:
  std::recursive_mutex mutex_;
  LoggerConfiguration config_;
};

}  // namespace strandix
