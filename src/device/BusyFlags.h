#pragma once
// The process-wide word of job bits. Each running device job, and the live reader, owns one bit
// while it uses the serial port and the configuration; while any bit is set no other job may
// start and File New is refused.
//
// The bits are set on the window thread (a launcher, or the live page's "Start") and cleared by
// the job that owns them as its last action but one, or for BusyLive by the live page. The word
// is atomic so that the clearing thread and the testing thread need no lock.

#include <atomic>
#include <cstdint>

namespace strandix {

enum BusyBit : std::uint32_t {
  BusyRetrieve = 0x01,
  BusySend = 0x02,
  BusyLive = 0x04,
  BusySetDefault = 0x10,
  BusyDeleteMemory = 0x20,
};

class BusyFlags {
 public:
  BusyFlags() = default;
  BusyFlags(const BusyFlags&) = delete;
  BusyFlags& operator=(const BusyFlags&) = delete;

  std::uint32_t Value() const { return word_.load(std::memory_order_acquire); }
  bool Any() const { return Value() != 0; }
  bool Has(BusyBit bit) const { return (Value() & bit) != 0; }
  bool IsExactly(std::uint32_t bits) const { return Value() == bits; }

  // Sets the bit only when no bit at all is set; false (and nothing changed) otherwise. This is
  // the launchers' "refuse silently when busy" test and the set in one step.
  bool TrySet(BusyBit bit) {
    std::uint32_t expected = 0;
    return word_.compare_exchange_strong(expected, bit, std::memory_order_acq_rel);
  }

  void Clear(BusyBit bit) { word_.fetch_and(~static_cast<std::uint32_t>(bit), std::memory_order_acq_rel); }

 private:
  std::atomic<std::uint32_t> word_{0};
};

}  // namespace strandix
