#include "device/JobTable.h"

#include <cstdlib>

namespace strandix {

const JobDescription& DescribeJob(JobKind kind) {
  for (const JobDescription& job : kJobTable) {
    if (job.kind == kind) return job;
  }
  // Every kind has its row (the job table's test); a kind without one is a fault of this program.
  std::abort();
}

std::string FillInJobText(std::string_view text, std::string_view first) {
  constexpr std::string_view kPlaceholder = "%1";
  std::string filled;
  for (std::size_t at = text.find(kPlaceholder); at != std::string_view::npos; at = text.find(kPlaceholder)) {
    filled.append(text.substr(0, at)).append(first);
    text.remove_prefix(at + kPlaceholder.size());
  }
  return filled.append(text);
}

}  // namespace strandix
