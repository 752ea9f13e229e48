/*
 * Builds the find dialog from the grid's visible columns. Each column becomes a checkable item
 * that carries its field name as user data. Any check toggle or edit of the value calls UpdateOk,
 * which enables OK only while Request yields a non-empty request string.
 */
#include "LocateDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "sw/core/Text.h"
#include "sw/ui/QtText.h"

namespace sw::gridkit {

LocateDialog::LocateDialog(const std::vector<VisibleColumn>& columns, const std::string& currentField,
                           QWidget* parent)
    : QDialog(parent) {
  setObjectName("dlgGridLocate");
  setWindowTitle(ui::ToQ("查找"));
  fields_ = new QListWidget(this);
  fields_->setObjectName("lstFields");
  for (const VisibleColumn& c : columns) {
    auto* item = new QListWidgetItem(ui::ToQ(c.title), fields_);
    item->setData(Qt::UserRole, ui::ToQ(c.fieldName));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // The grid's current column starts checked, so the dialog can search it without further
    // clicks.
    item->setCheckState(SameText(c.fieldName, currentField) ? Qt::Checked : Qt::Unchecked);
  }
  value_ = new QLineEdit(this);
  value_->setObjectName("edtValue");
  caseSensitive_ = new QCheckBox(ui::ToQ("区分大小写"), this);
  caseSensitive_->setObjectName("chkCaseSensitive");
  partial_ = new QCheckBox(ui::ToQ("部分匹配（开头相同）"), this);
  partial_->setObjectName("chkPartial");
  // Matching on the start of the text is the default.
  partial_->setChecked(true);
  ok_ = new QPushButton(ui::ToQ("确定"), this);
  ok_->setObjectName("btnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(ui::ToQ("取消"), this);
  cancel->setObjectName("btnCancel");

  auto* form = new QFormLayout;
  form->addRow(ui::ToQ("查找列："), fields_);
  form->addRow(ui::ToQ("查找内容："), value_);
  form->addRow(caseSensitive_);
  form->addRow(partial_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // itemChanged also fires when a check mark toggles, so checking or unchecking a column
  // re-evaluates OK.
  connect(fields_, &QListWidget::itemChanged, this, &LocateDialog::UpdateOk);
  connect(value_, &QLineEdit::textChanged, this, &LocateDialog::UpdateOk);
  // Called once here so OK starts in the state that the initial check marks give.
  UpdateOk();
}

void LocateDialog::UpdateOk() {
  ok_->setEnabled(!Request().empty());
}

// Example: Name and Dept checked, value "Li", case off, partial on gives "L|Name;Dept|Li|0|1". An
// empty value with a checked field still gives a request.
std::string LocateDialog::Request() const {
  std::vector<std::string> names;
  for (int i = 0; i < fields_->count(); ++i)
    if (fields_->item(i)->checkState() == Qt::Checked)
      names.push_back(ui::FromQ(fields_->item(i)->data(Qt::UserRole).toString()));
  const std::string value = ui::FromQ(value_->text());
  // A '|' in the value would split the request at the wrong place, so the request is empty, and
  // that disables OK.
  if (names.empty() || value.find('|') != std::string::npos) return {};
  return "L|" + Join(names, ";") + "|" + value + "|" + (caseSensitive_->isChecked() ? "1" : "0") + "|" +
         (partial_->isChecked() ? "1" : "0");
}

}  // namespace sw::gridkit
