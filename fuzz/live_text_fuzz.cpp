// The live reader's text handling on any bytes a logger may print: the bytes arrive in pieces,
// complete lines are cut off, and dated lines are split into rows in either data format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/LiveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the piece size and the number of value columns.
  const std::size_t piece = data[0] % 64 + 1;
  const std::size_t columns = data[1] % 40;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  strandix::LiveText live;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    live.Append(text.substr(at, piece));
    for (const std::string& line : live.TakeCompleteLines()) {
      if (!strandix::StartsWithLiveDate(line)) continue;
      for (const char* format : {"Default", "CSV", "Other"}) {
        (void)strandix::SplitLiveRow(line, format, columns);
      }
    }
  }
  return 0;
}
