/*
 * Lists the differences between two configurations in a tree grouped by page, and can save them as
 * text. The same dialog serves for plain viewing and, through ConfirmSend, as the question before
 * a send, where the buttons and the notes above the tree change. Rows that no send can change are
 * greyed but still counted. The saved text is made from the stored list of differences, not from
 * the tree, so sorting the view does not alter it.
 */
#include "ui/DifferencesDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

#include "device/JobHost.h"
#include "device/Jobs.h"
#include "document/FileWriting.h"
#include "ui/PaletteColours.h"

namespace strandix {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Compares as a person reads: runs of digits by their number, the rest without regard to case,
// so that AIN2 comes before AIN10 and 9600 before 115200 (QCollator's numeric mode is not there
// with every collation backend).
int NaturalCompare(const QString& a, const QString& b) {
  // Each text has its own position, since equal numbers can have runs of different length, as in
  // "007" and "7".
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      const qsizetype startA = i;
      const qsizetype startB = j;
      while (i < a.size() && a[i].isDigit()) ++i;
      while (j < b.size() && b[j].isDigit()) ++j;
      // Without leading zeros, the longer run is the larger number.
      QStringView numberA = QStringView(a).mid(startA, i - startA);
      // Both runs lose their leading zeros but keep at least one digit, so "000" becomes "0".
      QStringView numberB = QStringView(b).mid(startB, j - startB);
      while (numberA.size() > 1 && numberA.front() == u'0') numberA = numberA.mid(1);
      while (numberB.size() > 1 && numberB.front() == u'0') numberB = numberB.mid(1);
      // "AIN2" against "AIN10": the letters match, then one digit against two puts AIN2 first.
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
      // At equal length the order of the characters is the order of the numbers. Nothing is
      // converted to an integer, so a long serial number cannot overflow.
      if (const int order = numberA.compare(numberB); order != 0) return order;
      continue;
    }
    const QChar charA = a[i].toCaseFolded();
    const QChar charB = b[j].toCaseFolded();
    if (charA != charB) return charA < charB ? -1 : 1;
    ++i;
    ++j;
  }
  // At least one text is used up here; the one with characters left comes later. "COM" against
  // "COM1" gives 0 - 1 = -1, and 0 means equal.
  return (i < a.size()) - (j < b.size());
}

// A row that sorts its texts in natural order.
class NaturalItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;

  // Compares in the column the tree is sorted by; an item outside a tree uses column 0.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    return NaturalCompare(text(column), other.text(column)) < 0;
  }
};

QString DifferenceCount(std::size_t count) {
  return count == 1 ? DifferencesDialog::tr("1 difference") : DifferencesDialog::tr("%1 differences").arg(count);
}

}  // namespace

DifferencesDialog::DifferencesDialog(const std::vector<Difference>& differences, const QString& aName,
                                     const QString& bName, bool sendFollows, QWidget* parent)
    : QDialog(parent), differences_(differences), aName_(aName), bName_(bName) {
  setObjectName("differencesDialog");
  setWindowTitle(tr("Differences"));

  // With ten differences of which seven are sendable, the summary reads "10 differences (3
  // read-only: ...)".
  const std::size_t readOnly = differences.size() - SendableDifferences(differences).size();
  QString summary = DifferenceCount(differences.size());
  if (readOnly > 0) summary += tr(" (%1 read-only: no send changes them)").arg(readOnly);
  auto* count = new QLabel(summary);
  count->setObjectName("differenceCount");

  // Warning and note start hidden, and take no room in the layout until ShowWarning or ShowNote
  // fills them.
  warning_ = new QLabel;
  warning_->setObjectName("differencesWarning");
  warning_->setWordWrap(true);
  QFont bold = warning_->font();
  bold.setBold(true);
  warning_->setFont(bold);
  DeriveColour(warning_, QPalette::WindowText, WarningText);  // red, readable in any theme
  warning_->hide();
  note_ = new QLabel;
  note_->setObjectName("differencesNote");
  note_->setWordWrap(true);
  note_->hide();

  tree_ = new QTreeWidget;
  tree_->setObjectName("differences");
  tree_->setHeaderLabels({tr("Page / Row"), tr("Field"), tr("Keyword"), aName, bName});
  tree_->setRootIsDecorated(true);
  tree_->setAlternatingRowColors(true);
  // One group per page, in the order the pages first appear in the list.
  std::map<std::string, QTreeWidgetItem*> groups;
  for (const Difference& difference : differences) {
    // A reference into the map: the slot is null for a page not seen before, and the assignment
    // below stores the new group in it. Groups are appended to the tree as they are made, so the
    // map's alphabetical order does not show.
    QTreeWidgetItem*& group = groups[difference.page];
    if (!group) group = new NaturalItem(tree_, {Q(difference.page)});
    // The values as the pages show them, not as the codes a line carries.
    const QString field = difference.Sendable() ? Q(difference.field) : tr("%1 (read-only)").arg(Q(difference.field));
    auto* row = new NaturalItem(group, {Q(difference.row), field, Q(difference.keyword),
                                        Q(PageValue(difference, difference.a)), Q(PageValue(difference, difference.b))});
    if (!difference.Sendable()) {
      for (int column = 0; column < row->columnCount(); ++column) {
        row->setForeground(column, palette().brush(QPalette::Disabled, QPalette::Text));
        row->setToolTip(column, tr("No send changes this setting: the logger keeps its own value."));
      }
    }
  }
  // Runs after all rows are in, because the title carries their number, as in "ANALOG (3)".
  for (const auto& [page, group] : groups) {
    group->setText(0, tr("%1 (%2)").arg(Q(page)).arg(group->childCount()));
    group->setExpanded(true);
  }
  // The file order until a header is clicked.
  tree_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the column the header indicates, so the indicator has to be
  // cleared first.
  tree_->setSortingEnabled(true);
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* buttons = new QDialogButtonBox;
  // ShowWarning finds the two buttons by the object names "send" and "cancel", so these must stay
  // the same in both places.
  if (sendFollows) {
    QPushButton* send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName("send");
    send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancel");
  } else {
    buttons->addButton(QDialogButtonBox::Close)->setObjectName("close");
  }
  // The action role neither accepts nor rejects, so the dialog stays open after saving.
  QPushButton* saveAs = buttons->addButton(tr("Save As..."), QDialogButtonBox::ActionRole);
  saveAs->setObjectName("saveAs");
  // Keeps this button from becoming the default when it has the focus.
  saveAs->setAutoDefault(false);
  connect(saveAs, &QPushButton::clicked, this, &DifferencesDialog::OnSaveAs);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* column = new QVBoxLayout(this);
  column->addWidget(warning_);
  column->addWidget(note_);
  column->addWidget(count);
  column->addWidget(tree_, 1);
  column->addWidget(buttons);
  resize(720, 420);
}

void DifferencesDialog::ShowNote(const QString& text) {
  note_->setText(text);
  note_->show();
}

// Also moves the default from Send to Cancel, so that Enter alone does not start a send the
// warning is about. Send can still be clicked. A dialog opened just for viewing has no Cancel
// button and shows only the text.
void DifferencesDialog::ShowWarning(const QString& text) {
  warning_->setText(text);
  warning_->show();
  if (auto* cancel = findChild<QPushButton*>("cancel")) {
    if (auto* send = findChild<QPushButton*>("send")) send->setDefault(false);
    cancel->setDefault(true);
  }
}

// Blocks until the user answers; true means Send was chosen, while Cancel or closing the window
// gives false.
bool DifferencesDialog::ConfirmSend(QWidget* parent, const SendPreview& preview) {
  DifferencesDialog dialog(preview.differences, tr("This document"), tr("Logger"), true, parent);
  dialog.setWindowTitle(preview.changesOnly ? tr("Send Changes Only") : tr("Send"));
  QStringList lines;
  const QString logger = preview.loggerSerial.empty() ? tr("(none)") : Q(preview.loggerSerial);
  // Three cases: a document with no earlier serial number just names the logger, a matching number
  // is confirmed in the note, and a different one, say 1001 before and 1002 now, raises the
  // warning instead of a line in the note.
  if (!preview.previousSerial.empty() && !SameSerialNumber(preview.previousSerial, preview.loggerSerial)) {
    dialog.ShowWarning(tr("This logger reports serial number %1, but this document was retrieved from the "
                          "logger with serial number %2. Is it the right logger?")
                           .arg(logger, Q(preview.previousSerial)));
  } else if (!preview.previousSerial.empty()) {
    lines << tr("Logger serial number %1, the logger this document was retrieved from.").arg(logger);
  } else {
    lines << tr("Logger serial number %1.").arg(logger);
  }
  lines << (preview.changesOnly ? tr("Only the settings that differ are sent; read-only ones stay as they are.")
                                : tr("The whole configuration is sent."));
  if (preview.setsClock) lines << tr("The logger's clock is set too.");
  dialog.ShowNote(lines.join('\n'));
  return dialog.exec() == QDialog::Accepted;
}

// One heading line with both names and the count, then one line per difference in the order of the
// list.
QString DifferencesDialog::Text() const {
  QString text = tr("%1 -> %2: %3").arg(aName_, bName_, DifferenceCount(differences_.size())) + "\n";
  for (const Difference& difference : differences_) text += Q(PageDifferenceLine(difference)) + "\n";
  return text;
}

bool DifferencesDialog::SaveTo(const QString& path, QString& error) const {
  // Written as every other file of the program: never left half written.
  const FileResult written = ReplaceFileContent(QFile::encodeName(path).toStdString(), Text().toStdString());
  // Error is written on failure only; after success it keeps what the caller had in it.
  if (!written) error = QString::fromStdString(written.error);
  return static_cast<bool>(written);
}

// "result" becomes "result.txt", while "result.csv" keeps its own suffix.
QString DifferencesDialog::WithTextSuffix(const QString& path) {
  return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".txt") : path;
}

void DifferencesDialog::OnSaveAs() {
  const QString chosen =
      QFileDialog::getSaveFileName(this, tr("Save Differences As"), tr("differences.txt"), tr("Text (*.txt)"));
  // An empty name means the user cancelled the file dialog.
  if (chosen.isEmpty()) return;
  const QString path = WithTextSuffix(chosen);
  QString error;
  if (!SaveTo(path, error)) {
    QMessageBox::critical(this, tr("Save Differences"), tr("%1 could not be written: %2").arg(path, error));
  }
}

}  // namespace strandix
