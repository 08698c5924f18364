#pragma once
// What every test of a job against the scripted logger sets up: a virtual clock, the scripted
// link with its logger, the device link, a configuration and a recording host.

#include <gtest/gtest.h>

#include <string>

#include "RecordingHost.h"
#include "ScriptedLogger.h"
#include "device/Jobs.h"
#include "model/SharedConfiguration.h"

namespace strandix::testing {

struct ScriptedJobRig {
  ScriptedJobRig() { logger.Attach(port); }

  // A New configuration whose PC link names COM comPort at pcBaud.
  void UseNewConfiguration(const std::string& comPort, const std::string& pcBaud) {
    auto config = configuration.Lock();
    ResetToDefaults(*config);
    config->pcLink.comPort = comPort;
    config->pcLink.pcBaud = pcBaud;
  }

  // Sets the job's busy bit as its launcher does and runs the job on this thread.
  JobResult RunJob(JobResult (*job)(JobContext&), BusyBit bit) {
    EXPECT_TRUE(link.Busy().TrySet(bit));
    JobContext context{link, configuration, host};
    return job(context);
  }

  FakeClock clock;
  ScriptedLink port{clock};
  DeviceLink link{port, clock};
  SharedConfiguration configuration;
  RecordingHost host;
  ScriptedLogger logger;
};

}  // namespace strandix::testing
