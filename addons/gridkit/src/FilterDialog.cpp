/*
 * Builds the filter dialog, preselects the grid's current column and the equality operator, and
 * records which button accepted. Request then reads the widgets and builds the flags and condition
 * string.
 */
#include "FilterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sw/core/Text.h"
#include "sw/grid/LikeFilter.h"
#include "sw/ui/QtText.h"

namespace sw::gridkit {

FilterDialog::FilterDialog(const std::vector<FilterColumn>& columns, const std::string& currentField,
                           QWidget* parent)
    : QDialog(parent), columns_(columns) {
  setObjectName("dlgGridFilter");
  setWindowTitle(ui::ToQ("过滤"));
  field_ = new QComboBox(this);
  field_->setObjectName("cboField");
  // Combo position i is columns_[i], which Request relies on. When no field matches currentField,
  // the first item stays current.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    field_->addItem(ui::ToQ(columns_[i].column.title), ui::ToQ(columns_[i].column.fieldName));
    if (SameText(columns_[i].column.fieldName, currentField)) field_->setCurrentIndex(static_cast<int>(i));
  }
  operator_ = new QComboBox(this);
  operator_->setObjectName("cboOperator");
  // The item data is the operator's index. The shown text is trimmed, but Request appends the
  // untrimmed kLikeOperatorTexts entry.
  for (int op = 0; op < kLikeOperatorCount; ++op)
    operator_->addItem(ui::ToQ(Trim(kLikeOperatorTexts[op])), op);
  operator_->setCurrentIndex(loEqual);
  value_ = new QLineEdit(this);
  value_->setObjectName("edtValue");
  textCompare_ = new QCheckBox(ui::ToQ("按显示文字比较"), this);
  textCompare_->setObjectName("chkTextCompare");

  auto* ok = new QPushButton(ui::ToQ("确定"), this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* clear = new QPushButton(ui::ToQ("取消过滤"), this);
  clear->setObjectName("btnClear");
  auto* cancel = new QPushButton(ui::ToQ("取消"), this);
  cancel->setObjectName("btnCancel");

  auto* form = new QFormLayout;
  form->addRow(ui::ToQ("列："), field_);
  form->addRow(ui::ToQ("条件："), operator_);
  form->addRow(ui::ToQ("值："), value_);
  form->addRow(textCompare_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(clear);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  // OK and Clear both accept the dialog; clear_ tells Request which of them did.
  connect(ok, &QPushButton::clicked, this, [this] {
    clear_ = false;
    accept();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    clear_ = true;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string FilterDialog::Request() const {
  const bool textMode = textCompare_->isChecked();
  const std::string flags = std::string("FL") + (textMode ? "1" : "0");
  const int index = field_->currentIndex();
  // After Clear, or when there are no columns, only the flags and separator are returned, for
  // example FL0| or FL1|.
  if (clear_ || index < 0) return flags + "|";
  const FilterColumn& column = columns_[static_cast<std::size_t>(index)];
  const int op = operator_->currentData().toInt();
  const std::string value = Trim(ui::FromQ(value_->text()));
  // The value is trimmed. It is appended as typed in text mode or for contains. Otherwise a
  // numeric column gets it bare when it parses as a number (12 stays 12) and quoted when it does
  // not (abc goes through QuotedStr). A text column always gets it quoted.
  std::string condition = column.column.fieldName + kLikeOperatorTexts[op];
  if (textMode || op == loContains)
    condition += value;
  else
    condition += column.numeric && TryStrToFloat(value) ? value : QuotedStr(value);
  return flags + "|" + condition;
}

}  // namespace sw::gridkit
