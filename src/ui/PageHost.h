#pragma once
// What a page needs from the window that holds it: the one configuration, the rules of the
// page in front, and the device jobs. CMainFrame implements it; the pages know nothing else
// about the main window or the document.

#include "device/JobTable.h"

namespace strandix {

class CPageView;
class DeviceLink;
class SharedConfiguration;

class PageHost {
 public:
  virtual ~PageHost() = default;

  virtual SharedConfiguration& Configuration() = 0;

  // The link to the logger: busy flags, serial port, port hand-off (the live page reads with it).
  virtual DeviceLink& Link() = 0;

  // The page in front, or none while the window is being built.
  virtual CPageView* PageInFront() const = 0;

  // Applies the visibility rules of the page in front, whichever page asks.
  virtual void ApplyVisibilityRules() = 0;

  // Starts a device job unless one (or the live measurement) runs; silent when refused.
  virtual void StartJob(JobKind job) = 0;
};

}  // namespace strandix
