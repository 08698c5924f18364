#pragma once
// The frame every page of the main window shares.
//
// How to write a page
// -------------------
// 1. Derive from CPageView, pass the page number and the host to the constructor.
// 2. Build the form: a QGroupBox with the page's caption, laid out with grids. Hand it to
//    SetForm(group, withPcCom). With withPcCom the "PC COM" panel stands at the right edge and
//    its "Send" / "Retrieve" buttons store the page and start the job; PcCom() reaches it.
//    The frame puts everything into a scroll area, so a tall page scrolls. A page of keyword
//    settings (System, Modem, Extra) does not lay out its rows by hand: SettingsForm
//    (ui/SettingsForm.h) builds them, and their bindings, from the settings table.
// 3. Declare the bindings as data, in the page's binding order, with SetBindings():
//        std::vector<Binding> b;
//        for (int row = 0; row < kDigitalRows; ++row) {
//          b.push_back(BindFlag(measure[row], [row](LoggerConfiguration& c) -> Flag& {
//            return c.digital[row].measure; }));
//          b.push_back(BindText(type[row], [row](LoggerConfiguration& c) -> Text& {
//            return c.digital[row].type; }));
//        }
//        Append(b, PcCom()->Bindings(CPcComPanel::Order::ComPortFirst));
//        b.push_back(BindInt32(measInterval, FIELD(settings.measInterval)));
//        SetBindings(std::move(b));
//    LoadPage() and StorePage() then walk the list; a failed conversion skips that field and,
//    after the store, shows the first failure's message and puts the focus on that control.
//    Write no load/store code.
// 4. Override only what the page does differently:
//      UpdatePage()            the update step (default: ApplyVisibilityRules of the frame);
//      BuildPageLists()        the page's own lists at initialisation (sensor lists, ...);
//      Visibility()            the page's rule table (default: none);
//      BeforeVisibilityRules() / AfterVisibilityRules()  the fixed steps around the table;
//      ProgressBar()           where job progress goes (default: the PC COM bar; nullptr drops);
//      OnShownInFront()        anything to do when the page comes to the front.
// 5. Job buttons of the page itself: StartJobFromPage(JobKind::SetDefault) stores the page
//    and starts the job, exactly as "Send" and "Retrieve" do (not when the store failed).
//
// Locking: LoadPage and StorePage hold the configuration lock only while they copy values;
// the message of a failed store is shown after the lock is released. A page that reads the
// configuration itself uses `auto config = Host().Configuration().Lock();` in a short scope.

#include <QScrollArea>

#include <vector>

#include "ui/FieldBinding.h"
#include "ui/PageHost.h"
#include "ui/PcComPanel.h"
#include "ui/VisibilityRules.h"

class QAbstractButton;
class QGroupBox;
class QProgressBar;

namespace strandix {

class CPageView : public QScrollArea {
  Q_OBJECT
 public:
  CPageView(int number, PageHost& host, QWidget* parent = nullptr);

  // The page's fixed number 1..10 (its place in the toolbar).
  int PageNumber() const { return number_; }

  // Every bound control takes its field's value.
  void LoadPage();
  // Every bound control's value goes to its field, in binding order. A value that does not
  // convert leaves its field as it was and the others are stored all the same; then the first
  // failure's message is shown once, that control gets the focus, and the result is false.
  bool StorePage();
  // At start-up, after New and after Open: load, update, rebuild the COM list and the page's
  // own lists.
  void InitialisePage();
  // Rebuilds the COM list and the page's own lists from the configuration (part of the above).
  void RebuildLists();
  // The page's update step, run by UpdateAllPages.
  virtual void UpdatePage();

  // The bar that shows job progress while this page is in front; nullptr drops the reports.
  virtual QProgressBar* ProgressBar() const;
  // Whether that bar shows the progress of this kind of job.
  virtual bool ShowsProgressOf(JobKind) const { return true; }

  // Enables or disables every button of the page that starts a device job.
  void SetJobButtonsEnabled(bool enabled);

  // The page's visibility rules, or nullptr when it has none.
  virtual const VisibilityTable* Visibility() const { return nullptr; }
  virtual void BeforeVisibilityRules() {}
  virtual void AfterVisibilityRules() {}

  // Called by the main window when this page has come to the front.
  virtual void OnShownInFront() {}

  CPcComPanel* PcCom() const { return pcCom_; }
  const std::vector<Binding>& Bindings() const { return bindings_; }
  // The page's bindings in binding order; a page declares them once, when it is built.
  // Every tracked binding's control reports the user's edits through edited().
  void SetBindings(std::vector<Binding> bindings);

 signals:
  // The user changed a control bound to a field of the setup file.
  void edited();

 protected:
  PageHost& Host() const { return host_; }
  void SetForm(QWidget* form, bool withPcCom);
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  virtual void BuildPageLists() {}
  // Stores the page and starts the job; a field that does not convert (its message was shown)
  // keeps the job from starting.
  void StartJobFromPage(JobKind job);
  // A button that starts a device job: disabled while any job runs.
  void AddJobButton(QAbstractButton* button) { jobButtons_.push_back(button); }

 private:
  // Keeps the PC COM panel beside the viewport, at the top.
  void PlacePcCom();

  int number_;
  PageHost& host_;
  CPcComPanel* pcCom_ = nullptr;
  std::vector<Binding> bindings_;
  std::vector<QAbstractButton*> jobButtons_;
  bool named_ = false;
};

// Appends the bindings of `more` to `bindings`.
inline void Append(std::vector<Binding>& bindings, std::vector<Binding> more) {
  for (Binding& b : more) bindings.push_back(std::move(b));
}

}  // namespace strandix
