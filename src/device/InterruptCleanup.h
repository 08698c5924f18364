#pragma once
// Undoing half-done work when the process is interrupted: a temporary file that must not stay
// behind (it may hold passwords) and a terminal whose echo was switched off for a password.
//
// While a guard lives, SIGINT, SIGTERM and SIGHUP first undo what it guards and then end the
// process as they would have without it (the default action, re-raised). Signals the program
// ignores or handles itself are left alone. The handler is installed at the first guard and
// does only async-signal-safe work (unlink, rmdir, tcsetattr) on data prepared beforehand.
//
// Threads: guards may be made and dropped on any thread; the signal may arrive on any thread.

#include <termios.h>

#include <string>

namespace strandix {

class InterruptCleanup {
 public:
  // Removes the file at path if the process is interrupted while the guard lives. A path too
  // long for the fixed slot (PATH_MAX) is not guarded.
  static InterruptCleanup RemoveFile(const std::string& path);
  // Removes the folder at path, once empty, if the process is interrupted while the guard
  // lives; the files guarded in it are removed first.
  static InterruptCleanup RemoveFolder(const std::string& path);
  // Puts the terminal's settings back if the process is interrupted while the guard lives.
  static InterruptCleanup RestoreTerminal(int fd, const termios& settings);

  InterruptCleanup(InterruptCleanup&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  InterruptCleanup& operator=(InterruptCleanup&&) = delete;
  InterruptCleanup(const InterruptCleanup&) = delete;
  ~InterruptCleanup();

  // True when the guard holds a slot (there are a few; more at once than that are not guarded).
  bool Active() const { return slot_ >= 0; }

 private:
  explicit InterruptCleanup(int slot) : slot_(slot) {}
  int slot_;
};

}  // namespace strandix
