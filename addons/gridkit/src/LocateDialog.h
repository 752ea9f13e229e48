#pragma once
// The find dialog ("dlgGridLocate"): which of the grid's visible columns to search (list "lstFields", checked
// items), the value ("edtValue"), whether letter case counts ("chkCaseSensitive") and whether the value may
// be the start of the text ("chkPartial"); "btnOK" / "btnCancel".
#include <QDialog>
#include <string>
#include <vector>

#include "VisibleColumns.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace sw::gridkit {

class LocateDialog : public QDialog {
  Q_OBJECT

 public:
  // `currentField` starts checked (the grid's current column).
  LocateDialog(const std::vector<VisibleColumn>& columns, const std::string& currentField, QWidget* parent);

  // The locate request  "L|fields|value|case|partial"  (fields ";"-separated, case and partial "1" or "0");
  // empty when no field is checked or the value holds a "|", which the request cannot carry.
  std::string Request() const;

 private:
  void UpdateOk();
  QListWidget* fields_;
  QLineEdit* value_;
  QCheckBox* caseSensitive_;
  QCheckBox* partial_;
  QPushButton* ok_;
};

}  // namespace sw::gridkit
