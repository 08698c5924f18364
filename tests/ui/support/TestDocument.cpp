#include "ui/support/TestDocument.h"

#include "model/SensorCatalogue.h"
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
    config->pcLink.comPortAvailable[n] = availablePorts.count(n) && n != 0 ? 1 : 0;
  }
  ClearSensorCatalogue(config->sensors);
  for (std::size_t i = 0; i < sensors.size() && i < config->sensors.size(); ++i) {
    config->sensors[i] = sensors[i];
  }
}

bool TestDocument::OpenDocument(const std::string& path, std::string& error) {
  auto config = configuration_.Lock();
  const std::error_code code = OpenSetupFile(path, *config);
  error = code.message();
  return !code;
}

bool TestDocument::SaveDocument(const std::string& path, std::string& error) {
  auto config = configuration_.Lock();
  const std::error_code code = SaveSetupFile(path, *config);
  error = code.message();
  return !code;
}

SensorEntry Sensor(const std::string& kind, const std::string& name, const std::vector<int>& rows) {
  SensorEntry entry;
  entry.kind = kind;
  entry.name = name;
  entry.polarity = "bipolar";
  entry.range = "2500mV";
  for (int row : rows) entry.channels[row - 1] = 1;
  return entry;
}

}  // namespace strandix::test
