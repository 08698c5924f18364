#pragma once
// The live page's chart: one line per value column over a shared time axis, fed row by row from
// the live rows the page receives. The numbers live in a LiveChartData ring; the chart's lines
// hold only the points inside the visible time range, so a new row adds a point and drops the
// points that left the view instead of redrawing the whole history.

#include <QColor>
#include <QList>
#include <QWidget>

#include <deque>
#include <string>
#include <vector>

#include "document/LiveChartData.h"

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateTimeAxis;
class QHBoxLayout;
class QLineSeries;
class QValueAxis;

namespace strandix {

class CLiveChart : public QWidget {
  Q_OBJECT
 public:
  explicit CLiveChart(QWidget* parent = nullptr);
  ~CLiveChart() override;

  // Forgets the history and makes one line, and one check box, per value column.
  void SetColumns(const std::vector<std::string>& columns);
  // Adds the row to the history and, when it falls inside the visible range, to the lines. While
  // the chart follows the newest row, the visible range moves along with it.
  void AddRow(const LiveRow& row);
  // Writes a PNG picture of the chart with a legend of the lines it shows below it; false when the
  // file cannot be written.
  bool SaveImage(const QString& path) const;

  const LiveChartData& Data() const { return data_; }
  QChart* Chart() const { return chart_; }
  QDateTimeAxis* TimeAxis() const { return timeAxis_; }
  // The pieces of a column's line inside the visible range, oldest first; a value that is not a
  // number ends one piece, and the next number starts another.
  QList<QLineSeries*> Segments(int column) const;
  // The text of the tooltip for a column at a time: the value and time of the nearest row.
  QString ValueTip(int column, qint64 time) const;
  // The visible range in minutes while following the newest row (1, 5, 15 or 60).
  int WindowMinutes() const { return windowMinutes_; }
  bool Following() const { return following_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Column {
    QString name;
    QColor color;
    QCheckBox* box = nullptr;
    QValueAxis* axis = nullptr;  // its own value axis, when each line has one
    std::deque<QLineSeries*> segments;
    bool gap = true;  // the next number starts a new piece
    double low = 0;
    double high = 0;
    bool hasRange = false;
    bool rangeStale = false;  // a point at the edge of the range left the view
  };

  void BuildControls();
  // Colours the chart, its axes and its lines from the widget's palette (again at every change).
  void ApplyPalette();
  void PaintOwnAxis(QValueAxis& axis, const QColor& color) const;
  void ClearLines();
  void ClearColumns();
  // Makes the lines anew from the history for the visible range. Never from inside a signal of
  // the chart or its axes: Qt Charts may still be using the lines it would delete.
  void Reload();
  void AppendPoint(Column& column, int index, qint64 time, double value);
  void DropPointsBefore(qint64 time);
  void UpdateValueAxes();
  void RecomputeRange(Column& column);
  QLineSeries* NewSegment(Column& column, int index);
  QValueAxis* ValueAxisOf(const Column& column) const;
  void SetOwnAxes(bool own);
  void SetWindowMinutes(int minutes);
  void SetFollowing(bool follow);
  // The range the chart shows while following: the window up to the newest row (or now).
  void ShowFollowedRange();
  void SetTimeRange(qint64 from, qint64 to);
  void OnTimeRangeChanged();
  void ShowTip(int column, const QPointF& point, bool entered);

  LiveChartData data_;
  std::vector<Column> columns_;
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QDateTimeAxis* timeAxis_ = nullptr;
  QValueAxis* valueAxis_ = nullptr;  // shared by every line unless each has its own
  QHBoxLayout* seriesBoxes_ = nullptr;
  QComboBox* window_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QCheckBox* ownAxes_ = nullptr;
  int windowMinutes_ = 5;
  bool following_ = true;
  bool settingRange_ = false;  // the chart itself moves the time axis
  bool reloadPending_ = false;  // the user moved the time axis; the lines follow shortly
  qint64 rangeFrom_ = 0;
  qint64 rangeTo_ = 0;
};

}  // namespace strandix
