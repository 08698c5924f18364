#pragma once
// Page 9, "LiveView": the measurement lines the logger prints while it runs. "Start" listens on
// the PC COM port, the edit line shows the latest line, and each dated line becomes a new top
// row of the list with one column per measured value. Below the list, in a splitter, a chart
// draws the numeric columns over time; "Record..." appends every row to a CSV file until
// "Stop recording" or the end of the live measurement.

#include <atomic>
#include <cstdint>
#include <memory>

#include "device/LiveReader.h"
#include "document/LiveRecording.h"
#include "ui/PageView.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace strandix {

class CLiveChart;

class CLiveView : public CPageView, private LiveSink {
  Q_OBJECT
 public:
  explicit CLiveView(PageHost& host, QWidget* parent = nullptr);
  // Stops the reader and waits until it has closed the port.
  ~CLiveView() override;

  // Job progress is dropped while this page is in front.
  QProgressBar* ProgressBar() const override { return nullptr; }

  // Empties the list and rebuilds its value columns; a running reader is stopped with the
  // "LiveView Stopped" notice, whose details name the recording it ended (its rows stay in the
  // file).
  void UpdatePage() override;

  void OnStart();
  void OnStop();
  // "Record...": asks for a file, then records into it.
  void OnRecord();
  // "Save Chart As...": asks for a file, then writes the chart's picture into it.
  void OnSaveChart();
  // Records every following row into the file; false (with a message) when it cannot be made.
  bool StartRecording(const QString& path);
  void StopRecording();
  bool Recording() const { return recorder_.IsOpen(); }
  // Writes a PNG of the chart; false (with a message) when the file cannot be written.
  bool SaveChart(const QString& path);
  CLiveChart* Chart() const { return chart_; }
  // Start enabled only while nothing runs; "Running" while the reader listens.
  void ShowReaderState();

  // The live measurement, for the tests' view of the reader.
  LiveMeasurement* Measurement() const { return live_.get(); }

  QTableWidget* list = nullptr;
  QLineEdit* line = nullptr;
  QPushButton* start = nullptr;
  QPushButton* measure = nullptr;
  QPushButton* stop = nullptr;
  QLabel* running = nullptr;  // shown while the reader listens

 private:
  // LiveSink: called on the reader's thread; each call is queued to the window thread, where
  // the calls run in the order the reader made them.
  void RebuildColumns(const std::vector<std::string>& valueColumns) override;
  void ShowLine(const std::string& text) override;
  void AddRow(const LiveRow& row) override;
  void ReportFailure(const FinalMessage& message) override;

  void SetValueColumns(const std::vector<std::string>& valueColumns);
  void InsertRow(const LiveRow& row);
  void ShowFailure(const FinalMessage& message);
  void UpdateRecordButtons();

  // Posts work for the window thread, unless the reader is being stopped; work posted before
  // the list was last emptied is dropped when it arrives.
  template <class Work>
  void Post(Work work);

  DeviceLink& link_;
  // Counts the refreshes that emptied the list.
  std::atomic<std::uint64_t> refreshes_{0};
  std::unique_ptr<LiveMeasurement> live_;
  CLiveChart* chart_ = nullptr;
  QPushButton* record_ = nullptr;
  QPushButton* stopRecording_ = nullptr;
  QPushButton* saveChart_ = nullptr;
  QLabel* recordingNote_ = nullptr;
  std::vector<std::string> valueColumns_;  // of the list, as the recording's header names them
  LiveCsvRecorder recorder_;
};

}  // namespace strandix
