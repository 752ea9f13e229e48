#pragma once
// The filter dialog ("dlgGridFilter"): a visible column ("cboField"), one of the seven operators
// ("cboOperator": <, <=, >, >=, =, 包含, <>), the value ("edtValue") and the mode ("chkTextCompare": compare
// the shown texts character by character; otherwise the data set compares typed values). "btnOK" filters,
// "btnClear" removes the filter, "btnCancel" leaves it as it is.
#include <QDialog>
#include <string>
#include <vector>

#include "VisibleColumns.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace sw::gridkit {

struct FilterColumn {
  VisibleColumn column;
  bool numeric = false;  // the field holds numbers: a value in typed mode stands without quotes
};

class FilterDialog : public QDialog {
  Q_OBJECT

 public:
  FilterDialog(const std::vector<FilterColumn>& columns, const std::string& currentField, QWidget* parent);

  // The filter request  flags "|" condition : the flags' third character is the mode ("1": text compare,
  // the condition "FIELD <op> value"; "0": a filter expression with the value quoted as the field's type
  // needs, or "FIELD 包含 value"). After "btnClear" the condition is empty (the filter is removed).
  std::string Request() const;

 private:
  std::vector<FilterColumn> columns_;
  QComboBox* field_;
  QComboBox* operator_;
  QLineEdit* value_;
  QCheckBox* textCompare_;
  bool clear_ = false;
};

}  // namespace sw::gridkit
