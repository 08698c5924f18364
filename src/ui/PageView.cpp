#include "ui/PageView.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <optional>

#include "model/SharedConfiguration.h"
#include "ui/FormGrid.h"

namespace strandix {
namespace {

// The space around the PC COM panel.
constexpr int kPanelGap = 8;

// Gives the failing control the focus with its text selected, so the user can retype.
void FocusAndSelect(QWidget* control) {
  control->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->selectAll();
  } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
    combo->lineEdit()->selectAll();
  }
}

// The mouse wheel scrolls the page: a drop-down or spin box changes with the wheel only once
// the user has given it the keyboard focus, so that one gesture over a long page never changes
// (and runs the pick handler of) a control the pointer happens to pass.
class WheelGuard : public QObject {
 public:
  using QObject::QObject;

  void Guard(QWidget* control) {
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) {
      auto* control = static_cast<QWidget*>(watched);
      if (!control->hasFocus()) {
        event->ignore();  // handed on to the scroll area
        return true;
      }
    }
    return false;
  }
};

}  // namespace

CPageView::CPageView(int number, PageHost& host, QWidget* parent)
    : QScrollArea(parent), number_(number), host_(host) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

void CPageView::SetForm(QWidget* form, bool withPcCom) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(12);
  row->addWidget(form, 0, Qt::AlignTop);
  if (withPcCom) {
    // The panel is not scrolled with the form: it stands in a margin right of the viewport, so
    // "Send" and "Retrieve" stay in view on a long page.
    pcCom_ = new CPcComPanel(this);
    setViewportMargins(0, 0, pcCom_->width() + 2 * kPanelGap, 0);
    AddJobButton(pcCom_->sendButton());
    AddJobButton(pcCom_->retrieveButton());
    connect(pcCom_, &CPcComPanel::sendClicked, this, [this] { StartJobFromPage(JobKind::Send); });
    connect(pcCom_, &CPcComPanel::retrieveClicked, this,
            [this] { StartJobFromPage(JobKind::Retrieve); });
  }
  row->addStretch(1);
  setWidget(content);
  auto* guard = new WheelGuard(this);
  // The "PC COM" panel stands beside the viewport, outside the form, and is guarded the same way.
  for (QWidget* part : {static_cast<QWidget*>(content), static_cast<QWidget*>(pcCom_)}) {
    if (part == nullptr) continue;
    for (QComboBox* combo : part->findChildren<QComboBox*>()) guard->Guard(combo);
    for (QAbstractSpinBox* spin : part->findChildren<QAbstractSpinBox*>()) guard->Guard(spin);
  }
}

void CPageView::SetBindings(std::vector<Binding> bindings) {
  for (const Binding& binding : bindings) {
    const bool watched = std::any_of(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
      return b.control == binding.control;
    });
    if (binding.tracked && !watched) WatchEdits(binding.control, this, [this] { emit edited(); });
  }
  bindings_ = std::move(bindings);
}

bool CPageView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) PlacePcCom();
  return QScrollArea::viewportEvent(event);
}

void CPageView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  PlacePcCom();
}

void CPageView::PlacePcCom() {
  if (!pcCom_) return;
  const QRect view = viewport()->geometry();
  const int height = std::min(pcCom_->sizeHint().height(), std::max(0, view.height() - kPanelGap));
  pcCom_->setGeometry(view.right() + 1 + kPanelGap, view.top() + kPanelGap, pcCom_->width(),
                      std::max(height, pcCom_->minimumSizeHint().height()));
}

void CPageView::LoadPage() {
  auto config = host_.Configuration().Lock();
  for (const Binding& binding : bindings_) binding.load(*config);
}

bool CPageView::StorePage() {
  // Every field that converts is stored; a failing one keeps its stored value, so one bad
  // entry never costs the edits of the fields after it.
  QWidget* failed = nullptr;
  QString message;
  {
    auto config = host_.Configuration().Lock();
    for (const Binding& binding : bindings_) {
      std::optional<QString> error = binding.store(*config);
      if (error && !failed) {
        failed = binding.control;
        message = *error;
      }
    }
  }
  if (!failed) return true;
  // One message, for the first failure, and the focus on that field.
  QMessageBox box(QMessageBox::Warning, QStringLiteral("StrandixSetup"), message,
                  QMessageBox::Ok, this);
  box.exec();
  FocusAndSelect(failed);
  return false;
}

void CPageView::InitialisePage() {
  if (!named_) {
    // The form is complete now: every bound control takes its name from the labels around it.
    named_ = true;
    for (const Binding& binding : bindings_) NameFromGrid(binding.control);
    // Tab follows the form as it is laid out, then goes on to the PC COM panel beside it.
    QList<QWidget*> chain = ControlsInLayoutOrder(widget());
    if (pcCom_) chain << ControlsInLayoutOrder(pcCom_);
    SetTabChain(chain);
  }
  LoadPage();
  UpdatePage();
  RebuildLists();
}

void CPageView::RebuildLists() {
  if (pcCom_) {
    auto config = host_.Configuration().Lock();
    pcCom_->RebuildComList(*config);
  }
  BuildPageLists();
}

void CPageView::UpdatePage() { host_.ApplyVisibilityRules(); }

QProgressBar* CPageView::ProgressBar() const { return pcCom_ ? pcCom_->progress() : nullptr; }

void CPageView::SetJobButtonsEnabled(bool enabled) {
  for (QAbstractButton* button : jobButtons_) button->setEnabled(enabled);
}

void CPageView::StartJobFromPage(JobKind job) {
  // A field that does not convert would leave its old value in the configuration while the page
  // shows another: the job would send or keep what the user did not mean. Its message has been
  // shown and the field has the focus; the job waits until it is put right.
  if (!StorePage()) return;
  host_.StartJob(job);
}

}  // namespace strandix
