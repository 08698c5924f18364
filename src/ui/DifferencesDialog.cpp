#include "ui/DifferencesDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace strandix {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

DifferencesDialog::DifferencesDialog(const std::vector<Difference>& differences, const QString& aName,
                                     const QString& bName, bool sendFollows, QWidget* parent)
    : QDialog(parent), differences_(differences), aName_(aName), bName_(bName) {
  setObjectName("differencesDialog");
  setWindowTitle(tr("Differences"));

  auto* count = new QLabel(differences.size() == 1 ? tr("1 difference")
                                                   : tr("%1 differences").arg(differences.size()));
  count->setObjectName("differenceCount");

  tree_ = new QTreeWidget;
  tree_->setObjectName("differences");
  tree_->setHeaderLabels({tr("Page / Row"), tr("Field"), tr("Keyword"), aName, bName});
  tree_->setRootIsDecorated(true);
  tree_->setAlternatingRowColors(true);
  // One group per page, in the order the pages first appear in the list.
  std::map<std::string, QTreeWidgetItem*> groups;
  for (const Difference& difference : differences) {
    QTreeWidgetItem*& group = groups[difference.page];
    if (!group) group = new QTreeWidgetItem(tree_, {Q(difference.page)});
    new QTreeWidgetItem(group, {Q(difference.row), Q(difference.field), Q(difference.keyword), Q(difference.a),
                                Q(difference.b)});
  }
  for (const auto& [page, group] : groups) {
    group->setText(0, tr("%1 (%2)").arg(Q(page)).arg(group->childCount()));
    group->setExpanded(true);
  }
  // The file order until a header is clicked.
  tree_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  tree_->setSortingEnabled(true);
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* buttons = new QDialogButtonBox;
  if (sendFollows) {
    QPushButton* send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName("send");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancel");
  } else {
    buttons->addButton(QDialogButtonBox::Close)->setObjectName("close");
  }
  QPushButton* saveAs = buttons->addButton(tr("Save As..."), QDialogButtonBox::ActionRole);
  saveAs->setObjectName("saveAs");
  connect(saveAs, &QPushButton::clicked, this, &DifferencesDialog::OnSaveAs);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* column = new QVBoxLayout(this);
  column->addWidget(count);
  column->addWidget(tree_, 1);
  column->addWidget(buttons);
  resize(720, 420);
}

QString DifferencesDialog::Text() const {
  QString text = tr("%1 -> %2: %3 differences").arg(aName_, bName_).arg(differences_.size()) + "\n";
  for (const Difference& difference : differences_) text += Q(DifferenceLine(difference)) + "\n";
  return text;
}

bool DifferencesDialog::SaveTo(const QString& path, QString& error) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    error = file.errorString();
    return false;
  }
  file.write(Text().toUtf8());
  if (!file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

void DifferencesDialog::OnSaveAs() {
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Save Differences As"), tr("differences.txt"), tr("Text (*.txt)"));
  if (path.isEmpty()) return;
  QString error;
  if (!SaveTo(path, error)) {
    QMessageBox::critical(this, tr("Save Differences"), tr("%1 could not be written: %2").arg(path, error));
  }
}

}  // namespace strandix
