/*
 * Keeps a setup configuration in memory and fills its ports and sensors from lists the test sets,
 * instead of from hardware. NewDocument resets to defaults first and only then writes ports and
 * sensors, as the reset works on the whole configuration. Opening and saving use real files.
 */
#include "ui/support/TestDocument.h"

#include <sstream>

#include "document/SetupDocument.h"
#include "model/SensorCatalogue.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix::test {

TestDocument::TestDocument() : link_(port_, clock_) {}

bool TestDocument::NewDocument() {
  if (!NewDocumentWithoutProbe()) return false;
  ProbePortsAndLoadCatalogue();
  return true;
}

bool TestDocument::NewDocumentWithoutProbe() {
  if (link_.Busy().Any()) return false;
  ++newCount;
  ResetToDefaults(*configuration_.Lock());
  return true;
}

void TestDocument::ProbePortsAndLoadCatalogue() {
  ++probeCount;
  auto config = configuration_.Lock();
  for (int n = 0; n <= kMaxComPort; ++n) {
    // Index 0 stays 0 even if the test lists port 0.
    config->pcLink.comPortAvailable[n] = availablePorts.count(n) && n != 0 ? 1 : 0;
  }
  ClearSensorCatalogue(config->sensors);
  // Sensors beyond the capacity of the configuration's table are dropped.
  for (std::size_t i = 0; i < sensors.size() && i < config->sensors.size(); ++i) {
    config->sensors[i] = sensors[i];
  }
}

// Reads and writes the file as the application's document does (without its busy test).
OperationResult TestDocument::OpenDocument(const std::string& path) {
  std::string text;
  if (OperationResult read = ReadWholeFile(path, text); !read.Succeeded()) return read;
  return ReadSetupText(path, text, *configuration_.Lock());
}

OperationResult TestDocument::SaveDocument(const std::string& path) {
  return WriteSetupFile(path, *configuration_.Lock());
}

SensorEntry Sensor(const std::string& kind, const std::string& name, const std::vector<int>& rows) {
  SensorEntry entry;
  entry.kind = kind;
  entry.name = name;
  entry.polarity = "bipolar";
  entry.range = "2500mV";
  // Rows count from 1, so row 3 sets channels[2]; a row of 0 would index before the start.
  for (int row : rows) entry.channels[row - 1] = 1;
  return entry;
}

}  // namespace strandix::test
