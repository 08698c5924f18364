// The reader of the logger's reply to "SerialDriver?\r" on any reply.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "device/Jobs.h"
#include "model/LoggerConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto drivers = std::make_unique<strandix::SerialDriverList>();
  strandix::ReadSerialDrivers(std::string_view(reinterpret_cast<const char*>(data), size), *drivers);
  return 0;
}
