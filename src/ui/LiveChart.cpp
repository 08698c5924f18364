/*
 * Draws the live rows as lines over a time axis and keeps lines, axes and check boxes in step. A
 * new row goes into data_ first; while the chart follows, the time range then moves to end at that
 * row, points that fell out are dropped, the new values are appended and the value axes are
 * fitted. A pan or zoom by the user takes another path: the axis signal ends the following and
 * queues a Reload, which builds the lines again from data_. Both paths share rangeFrom_ and
 * rangeTo_, which say what the lines hold, and settingRange_ tells the chart's own axis moves from
 * the user's.
 */
#include "ui/LiveChart.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QScrollArea>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/PaletteColours.h"

namespace strandix {
namespace {

// Times are milliseconds since the epoch throughout, so a minute is 60,000 of them.
constexpr qint64 kMinute = 60'000;
constexpr int kWindowChoices[] = {1, 5, 15, 60};
// Has to be one of kWindowChoices, or findData selects nothing, and has to match the initial value
// of windowMinutes_ in the class.
constexpr int kDefaultWindow = 5;
constexpr const char* kTimeFormat = "dd.MM.yyyy HH:mm:ss";

QPen LinePen(const QColor& color) {
  QPen pen(color);
  pen.setWidthF(1.5);
  return pen;
}

QIcon Swatch(const QColor& color) {
  QPixmap pixmap(12, 12);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// The chart view with the moves a technician expects: drag to zoom into a time span, right click
// to zoom out, the wheel zooms around the cursor, a middle-button drag or the arrow keys pan.
class LiveChartView : public QChartView {
 public:
  LiveChartView(QChart* chart, QDateTimeAxis* timeAxis) : QChartView(chart), timeAxis_(timeAxis) {
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::HorizontalRubberBand);
    // The keys handled below need the keyboard focus, which the view takes by a click or by Tab.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    // The factors are reciprocal (0.8 * 1.25 = 1), so one step in and one step out give the old
    // width again.
    const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
    const QRectF plot = chart()->plotArea();
    // The cursor may be over the labels beside the plot, so its fraction is clamped to 0..1. A
    // plot without width counts as 1.0, which keeps the right edge in place.
    const double at = plot.width() > 0 ? (event->position().x() - plot.left()) / plot.width() : 1.0;
    ZoomTime(factor, std::clamp(at, 0.0, 1.0));
    event->accept();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const double step = chart()->plotArea().width() / 10;
    switch (event->key()) {
      case Qt::Key_Left: chart()->scroll(-step, 0); break;
      case Qt::Key_Right: chart()->scroll(step, 0); break;
      case Qt::Key_Plus: ZoomTime(0.8, 0.5); break;
      case Qt::Key_Minus: ZoomTime(1.25, 0.5); break;
      // Other keys are left to the base class, and the return keeps them from being marked as
      // accepted here.
      default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The middle button is not passed on, so the base class never sees the start of this drag.
    if (event->button() == Qt::MiddleButton) {
      panFrom_ = event->position().x();
      panning_ = true;
      event->accept();
      return;
    }
    QChartView::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (panning_) {
      // Scrolls by the distance since the last move only, which is why panFrom_ advances each
      // time. A drag from x = 100 to 130 scrolls by -30: the lines follow the hand and earlier
      // times come into view.
      chart()->scroll(panFrom_ - event->position().x(), 0);
      panFrom_ = event->position().x();
      event->accept();
      return;
    }
    QChartView::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (panning_ && event->button() == Qt::MiddleButton) {
      panning_ = false;
      event->accept();
      return;
    }
    QChartView::mouseReleaseEvent(event);
  }

 private:
  // Narrows (factor < 1) or widens the time range, keeping the time at the fraction `at` of it.
  void ZoomTime(double factor, double at) {
    const qint64 from = timeAxis_->min().toMSecsSinceEpoch();
    const qint64 to = timeAxis_->max().toMSecsSinceEpoch();
    // The range never gets narrower than 1000 ms, so repeated zooming in cannot shrink it to
    // nothing. For a range of 0 to 300,000 with factor 0.8 and at = 0.25, the width becomes
    // 240,000 and the anchor is 75,000, so the new range is 15,000 to 255,000 and the anchor is
    // still a quarter of the way in.
    const double width = std::max<double>(static_cast<double>(to - from) * factor, 1000.0);
    const double anchor = static_cast<double>(from) + at * static_cast<double>(to - from);
    const auto newFrom = static_cast<qint64>(anchor - at * width);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(newFrom),
                        QDateTime::fromMSecsSinceEpoch(newFrom + static_cast<qint64>(width)));
  }

  QDateTimeAxis* timeAxis_;
  bool panning_ = false;
  double panFrom_ = 0;
};

}  // namespace

// The order matters: the view is handed the time axis, BuildControls puts the view into the
// layout, and ShowFollowedRange needs the axes and controls in place. The chart owns its axes once
// they are added, and the view owns the chart.
CLiveChart::CLiveChart(QWidget* parent) : QWidget(parent) {
  chart_ = new QChart;
  chart_->legend()->hide();  // the check boxes name and colour the lines
  chart_->setMargins(QMargins(4, 4, 4, 4));
  timeAxis_ = new QDateTimeAxis;
  timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
  timeAxis_->setTickCount(7);
  chart_->addAxis(timeAxis_, Qt::AlignBottom);
  valueAxis_ = new QValueAxis;
  chart_->addAxis(valueAxis_, Qt::AlignLeft);
  view_ = new LiveChartView(chart_, timeAxis_);
  view_->setObjectName(QStringLiteral("liveChartView"));
  view_->setMinimumHeight(220);
  BuildControls();
  connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, [this] { OnTimeRangeChanged(); });
  ApplyPalette();
  ShowFollowedRange();
}

CLiveChart::~CLiveChart() = default;

void CLiveChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyPalette();
}

// The chart draws with the widget's palette, so that it follows the theme: the background is
// the palette's base, as in a list, the labels its text, and each line a hue shaded to stand out
// on that base.
void CLiveChart::ApplyPalette() {
  const QPalette& colours = palette();
  const QColor base = colours.color(QPalette::Base);
  const QColor text = colours.color(QPalette::Text);
  chart_->setBackgroundBrush(base);
  chart_->setBackgroundPen(QPen(Blend(base, text, 0.25)));
  view_->setBackgroundBrush(base);
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(timeAxis_), static_cast<QAbstractAxis*>(valueAxis_)}) {
    axis->setLabelsColor(text);
    axis->setLinePenColor(Blend(base, text, 0.5));
    axis->setGridLineColor(Blend(base, text, 0.15));
    axis->setTitleBrush(text);
  }
  // The new colour is also stored in the column, because segments made later and the legend of a
  // saved picture take it from there.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    Column& column = columns_[c];
    column.color = SeriesColour(colours, static_cast<int>(c));
    column.box->setIcon(Swatch(column.color));
    for (QLineSeries* segment : column.segments) segment->setPen(LinePen(column.color));
    if (column.axis) PaintOwnAxis(*column.axis, column.color);
  }
}

// An axis of one line's own: its line in the line's colour, its numbers in a shade of it that
// reads as text.
void CLiveChart::PaintOwnAxis(QValueAxis& axis, const QColor& color) const {
  axis.setLinePenColor(color);
  axis.setLabelsColor(ReadableShade(color, palette().color(QPalette::Base), kTextContrast));
}

void CLiveChart::BuildControls() {
  window_ = new QComboBox;
  window_->setObjectName(QStringLiteral("chartWindow"));
  for (const int minutes : kWindowChoices) window_->addItem(tr("%1 min").arg(minutes), minutes);
  window_->setCurrentIndex(window_->findData(kDefaultWindow));
  // The activated signal comes from the user's choice only, not from setCurrentIndex, so
  // SetWindowMinutes can set the index without being called again. It also comes when the same
  // entry is picked again, which is a way back to following.
  connect(window_, &QComboBox::activated, this, [this] { SetWindowMinutes(window_->currentData().toInt()); });

  follow_ = new QCheckBox(tr("Follow latest"));
  follow_->setObjectName(QStringLiteral("chartFollow"));
  follow_->setChecked(true);
  // Unlike activated, toggled also reports changes made by code; SetWindowMinutes relies on that
  // to resume following.
  connect(follow_, &QCheckBox::toggled, this, [this](bool on) { SetFollowing(on); });

  ownAxes_ = new QCheckBox(tr("One axis per series"));
  ownAxes_->setObjectName(QStringLiteral("chartOwnAxes"));
  connect(ownAxes_, &QCheckBox::toggled, this, [this](bool on) { SetOwnAxes(on); });

  auto* seriesRow = new QWidget;
  seriesBoxes_ = new QHBoxLayout(seriesRow);
  seriesBoxes_->setContentsMargins(0, 0, 0, 0);
  // This stretch stays the last item of the row: SetColumns inserts each box just before it, at
  // count() - 1.
  seriesBoxes_->addStretch(1);
  auto* seriesScroll = new QScrollArea;
  seriesScroll->setWidget(seriesRow);
  seriesScroll->setWidgetResizable(true);
  seriesScroll->setFrameShape(QFrame::NoFrame);
  seriesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  seriesScroll->setFixedHeight(seriesRow->sizeHint().height() + 18);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(tr("Last")));
  controls->addWidget(window_);
  controls->addSpacing(12);
  controls->addWidget(follow_);
  controls->addSpacing(12);
  controls->addWidget(ownAxes_);
  controls->addStretch(1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addLayout(controls);
  column->addWidget(seriesScroll);
  column->addWidget(view_, 1);
}

// The lines go first because they may be attached to the axes that ClearColumns deletes. Column c
// of columns_, check box c and value c of a row belong together from here on.
void CLiveChart::SetColumns(const std::vector<std::string>& columns) {
  ClearLines();
  ClearColumns();
  data_.Reset(columns);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    Column column;
    column.name = QString::fromStdString(columns[c]);
    column.color = SeriesColour(palette(), static_cast<int>(c));
    column.box = new QCheckBox(column.name);
    column.box->setObjectName(QStringLiteral("chartSeries%1").arg(c));
    column.box->setIcon(Swatch(column.color));
    column.box->setChecked(true);
    seriesBoxes_->insertWidget(seriesBoxes_->count() - 1, column.box);
    columns_.push_back(column);
    // Captures the index and not a reference, since columns_ may move its elements as it grows. A
    // hidden line still collects points, so showing it again needs no reload.
    connect(column.box, &QCheckBox::toggled, this, [this, c](bool shown) {
      Column& changed = columns_[c];
      for (QLineSeries* segment : changed.segments) segment->setVisible(shown);
      if (changed.axis) changed.axis->setVisible(shown);
      UpdateValueAxes();
    });
  }
  // The new columns have no axis yet, even if the box is already ticked; this call makes the axes
  // where wanted and loads the lines.
  SetOwnAxes(ownAxes_->isChecked());
  if (following_) ShowFollowedRange();
}

void CLiveChart::ClearLines() {
  for (Column& column : columns_) {
    for (QLineSeries* segment : column.segments) {
      // Removing a series from the chart hands its ownership back to the caller, so it has to be
      // deleted here; the same holds for the axes in ClearColumns.
      chart_->removeSeries(segment);
      delete segment;
    }
    column.segments.clear();
    column.gap = true;
    column.hasRange = false;
    column.rangeStale = false;
  }
}

void CLiveChart::ClearColumns() {
  for (Column& column : columns_) {
    delete column.box;
    if (column.axis) {
      chart_->removeAxis(column.axis);
      delete column.axis;
    }
  }
  columns_.clear();
}

// A row the history does not accept changes nothing on the chart. While following with a 5 minute
// window, a row at 12:10:00 sets the range to 12:05:00 to 12:10:00; a point at exactly 12:05:00
// stays. When not following, a row outside the range is only kept in data_ and shows up at a later
// Reload.
void CLiveChart::AddRow(const LiveRow& row) {
  if (!data_.Append(row)) return;
  const std::size_t newest = data_.Size() - 1;
  const qint64 time = data_.TimeAt(newest);
  if (following_) {
    SetTimeRange(time - windowMinutes_ * kMinute, time);
    DropPointsBefore(rangeFrom_);
  }
  if (time >= rangeFrom_ && time <= rangeTo_) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      AppendPoint(columns_[c], static_cast<int>(c), time, data_.ValueAt(newest, c));
    }
  }
  UpdateValueAxes();
}

// An index outside the columns, a negative one included, throws std::out_of_range from at();
// ValueTip returns an empty string instead.
QList<QLineSeries*> CLiveChart::Segments(int column) const {
  const auto& segments = columns_.at(static_cast<std::size_t>(column)).segments;
  return QList<QLineSeries*>(segments.begin(), segments.end());
}

QString CLiveChart::ValueTip(int column, qint64 time) const {
  const std::size_t row = data_.NearestRow(time);
  if (row >= data_.Size() || column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return {};
  const double value = data_.ValueAt(row, static_cast<std::size_t>(column));
  const QString when = QDateTime::fromMSecsSinceEpoch(data_.TimeAt(row)).toString(QString::fromLatin1(kTimeFormat));
  const QString shown = std::isnan(value) ? tr("no value") : QString::number(value, 'g', 15);
  // All three texts are filled in by one arg call, so a column name holding "%2" is not replaced
  // itself.
  return QStringLiteral("%1: %2\n%3").arg(columns_[static_cast<std::size_t>(column)].name, shown, when);
}

bool CLiveChart::SaveImage(const QString& path) const {
  // On screen the check boxes name and colour the lines; the picture carries a legend of its
  // own below the chart, for the lines it shows.
  constexpr int kPadding = 8;
  constexpr int kSwatch = 12;
  constexpr int kGap = 6;
  constexpr int kEntryGap = 18;
  const QPixmap chart = view_->grab();
  const qreal ratio = chart.devicePixelRatio();
  // The grabbed picture counts device pixels, while the layout below uses logical ones. At a ratio
  // of 2, a picture 1600 pixels wide is laid out as 800, and the image is again made 1600 wide.
  const int width = qRound(chart.width() / ratio);
  const int chartHeight = qRound(chart.height() / ratio);
  const QFontMetrics metrics(font());
  const int lineHeight = std::max(metrics.height(), kSwatch);
  // Entries left to right, wrapped where a line of the picture is full.
  struct Entry {
    QPoint at;
    const Column* column;
  };
  std::vector<Entry> entries;
  QPoint at(kPadding, chartHeight + kPadding);
  for (const Column& column : columns_) {
    if (!column.box->isChecked()) continue;
    const int entryWidth = kSwatch + kGap + metrics.horizontalAdvance(column.name);
    // An entry wraps only if it is not the first of its line, so a name wider than the picture
    // leaves no empty line above it. With a width of 400, an entry of 108 at x = 300 would end at
    // 408, past 392, and moves down.
    if (at.x() > kPadding && at.x() + entryWidth > width - kPadding) at = QPoint(kPadding, at.y() + lineHeight + kGap);
    entries.push_back({at, &column});
    at.rx() += entryWidth + kEntryGap;
  }
  // Here at.y() is the top of the last legend line. Without entries the picture is just the chart.
  const int height = entries.empty() ? chartHeight : at.y() + lineHeight + kPadding;
  QImage image(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawPixmap(0, 0, chart);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  for (const Entry& entry : entries) {
    const int middle = entry.at.y() + lineHeight / 2;
    painter.fillRect(QRect(entry.at.x(), middle - kSwatch / 2, kSwatch, kSwatch), entry.column->color);
    painter.drawText(QRect(entry.at.x() + kSwatch + kGap, entry.at.y(), width, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, entry.column->name);
  }
  painter.end();
  return image.save(path, "PNG");
}

QLineSeries* CLiveChart::NewSegment(Column& column, int index) {
  auto* segment = new QLineSeries;
  segment->setName(column.name);
  segment->setPen(LinePen(column.color));
  // The series has to be in the chart before an axis can be attached to it.
  chart_->addSeries(segment);
  segment->attachAxis(timeAxis_);
  segment->attachAxis(ValueAxisOf(column));
  segment->setVisible(column.box->isChecked());
  connect(segment, &QLineSeries::hovered, this,
          [this, index](const QPointF& point, bool entered) { ShowTip(index, point, entered); });
  column.segments.push_back(segment);
  return segment;
}

// Asked once, when a segment is made; a segment does not change axis later, so SetOwnAxes makes
// all the lines anew.
QValueAxis* CLiveChart::ValueAxisOf(const Column& column) const { return column.axis ? column.axis : valueAxis_; }

// The values 1, 2, NaN, 4 give two segments, 1-2 and 4; several NaN in a row still make one break.
// A segment is made only when a number arrives, so none is ever empty at this point. The test for
// no segments covers a line whose points have all been dropped while gap was still false.
void CLiveChart::AppendPoint(Column& column, int index, qint64 time, double value) {
  if (std::isnan(value)) {
    column.gap = true;
    return;
  }
  QLineSeries* segment = column.gap || column.segments.empty() ? NewSegment(column, index) : column.segments.back();
  column.gap = false;
  segment->append(static_cast<qreal>(time), value);
  if (!column.hasRange) {
    column.low = column.high = value;
    column.hasRange = true;
  } else {
    column.low = std::min(column.low, value);
    column.high = std::max(column.high, value);
  }
}

// Expects points oldest first and stops at the first one that is not before the given time. Whole
// segments are deleted, and the one that straddles the limit loses its front in a single call.
void CLiveChart::DropPointsBefore(qint64 time) {
  for (Column& column : columns_) {
    while (!column.segments.empty()) {
      QLineSeries* first = column.segments.front();
      int drop = 0;
      const int count = first->count();
      while (drop < count && first->at(drop).x() < static_cast<qreal>(time)) {
        const double value = first->at(drop).y();
        // Only a value at the edge can change the range: with 2 to 9, dropping a 5 leaves it
        // alone, while dropping a 9 asks for a recount in UpdateValueAxes.
        if (value <= column.low || value >= column.high) column.rangeStale = true;
        ++drop;
      }
      if (drop < count) {
        if (drop > 0) first->removePoints(0, drop);
        break;
      }
      chart_->removeSeries(first);
      delete first;
      column.segments.pop_front();
    }
    if (column.segments.empty()) {
      column.hasRange = false;
      column.rangeStale = false;
    }
  }
}

// Walks every point of the line, so it runs only for a line marked stale and not for each row.
void CLiveChart::RecomputeRange(Column& column) {
  column.hasRange = false;
  for (const QLineSeries* segment : column.segments) {
    for (const QPointF& point : segment->points()) {
      column.low = column.hasRange ? std::min(column.low, point.y()) : point.y();
      column.high = column.hasRange ? std::max(column.high, point.y()) : point.y();
      column.hasRange = true;
    }
  }
  column.rangeStale = false;
}

void CLiveChart::UpdateValueAxes() {
  // Pads a range so that a flat line or a single point is still drawn inside the plot.
  const auto apply = [](QValueAxis* axis, double low, double high) {
    // A flat line at 20 gets a pad of 1 and an axis from 19 to 21, one at 0 gets -0.5 to 0.5, and
    // a range of 10 to 30 becomes 9 to 31, before the ends are rounded to nice numbers.
    if (high - low < 1e-9) {
      const double pad = std::max(std::abs(low) * 0.05, 0.5);
      low -= pad;
      high += pad;
    } else {
      const double pad = (high - low) * 0.05;
      low -= pad;
      high += pad;
    }
    axis->setRange(low, high);
    axis->applyNiceNumbers();  // round tick values
  };
  bool any = false;
  double low = 0;
  double high = 0;
  for (Column& column : columns_) {
    if (column.rangeStale) RecomputeRange(column);
    if (!column.hasRange || !column.box->isChecked()) continue;
    if (column.axis) {
      apply(column.axis, column.low, column.high);
      continue;
    }
    // The first line sets the range outright; comparing with the initial zeros would always pull 0
    // into it.
    low = any ? std::min(low, column.low) : column.low;
    high = any ? std::max(high, column.high) : column.high;
    any = true;
  }
  // With no line to show on it, the shared axis keeps its last range.
  if (any) apply(valueAxis_, low, high);
}

void CLiveChart::Reload() {
  ClearLines();
  // Relies on the rows being in time order: it starts at the first one in range and stops at the
  // first one past it. Both ends belong to the range, as in AddRow.
  for (std::size_t row = data_.FirstRowFrom(rangeFrom_); row < data_.Size(); ++row) {
    const qint64 time = data_.TimeAt(row);
    if (time > rangeTo_) break;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      AppendPoint(columns_[c], static_cast<int>(c), time, data_.ValueAt(row, c));
    }
  }
  UpdateValueAxes();
}

void CLiveChart::SetOwnAxes(bool own) {
  // The lines have to go before the axes they are attached to are removed. Calling this again with
  // the same value leaves the axes as they are and just reloads.
  ClearLines();
  valueAxis_->setVisible(!own);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    Column& column = columns_[c];
    if (own && !column.axis) {
      column.axis = new QValueAxis;
      PaintOwnAxis(*column.axis, column.color);
      column.axis->setGridLineVisible(false);
      // Axes alternate sides: columns 0 and 2 on the left, 1 and 3 on the right.
      chart_->addAxis(column.axis, c % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
      column.axis->setVisible(column.box->isChecked());
    } else if (!own && column.axis) {
      chart_->removeAxis(column.axis);
      delete column.axis;
      column.axis = nullptr;
    }
  }
  Reload();
}

void CLiveChart::SetWindowMinutes(int minutes) {
  // Stored first, because both ways to the followed range below compute it from windowMinutes_.
  windowMinutes_ = minutes;
  const int index = window_->findData(minutes);
  if (index >= 0 && window_->currentIndex() != index) window_->setCurrentIndex(index);
  if (following_) {
    ShowFollowedRange();
  } else {
    follow_->setChecked(true);  // picking a span goes back to the newest rows
  }
}

void CLiveChart::SetFollowing(bool follow) {
  // Switching off leaves range and lines as they are; switching on jumps to the newest row.
  if (follow == following_) return;
  following_ = follow;
  if (following_) ShowFollowedRange();
}

void CLiveChart::ShowFollowedRange() {
  const qint64 newest =
      data_.Size() > 0 ? data_.TimeAt(data_.Size() - 1) : QDateTime::currentMSecsSinceEpoch();
  SetTimeRange(newest - windowMinutes_ * kMinute, newest);
  // SetTimeRange keeps OnTimeRangeChanged from reacting, so the lines have to be reloaded here.
  Reload();
}

void CLiveChart::SetTimeRange(qint64 from, qint64 to) {
  rangeFrom_ = from;
  rangeTo_ = to;
  // The axis signals from within setRange, so the flag is set exactly while OnTimeRangeChanged
  // should ignore it.
  settingRange_ = true;
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
  settingRange_ = false;
}

void CLiveChart::OnTimeRangeChanged() {
  if (settingRange_) return;
  // The user panned or zoomed: the view stays where it was put until "Follow latest" again.
  rangeFrom_ = timeAxis_->min().toMSecsSinceEpoch();
  rangeTo_ = timeAxis_->max().toMSecsSinceEpoch();
  if (following_) {
    following_ = false;
    const QSignalBlocker quiet(follow_);
    follow_->setChecked(false);
  }
  // Qt Charts reports the change while it is still walking the lines of the chart (a zoom or a
  // scroll goes through every line's range): the lines are made anew once it is done.
  if (reloadPending_) return;
  reloadPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        reloadPending_ = false;
        Reload();
      },
      Qt::QueuedConnection);
}

void CLiveChart::ShowTip(int column, const QPointF& point, bool entered) {
  if (!entered) {
    QToolTip::hideText();
    return;
  }
  // The hovered point may lie between two rows; ValueTip turns its time into the nearest row, so
  // the tip shows a received value and not an interpolated one.
  QToolTip::showText(QCursor::pos(), ValueTip(column, static_cast<qint64>(point.x())), view_);
}

}  // namespace strandix
