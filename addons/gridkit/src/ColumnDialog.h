#pragma once
// The column chooser ("dlgGridColumns"): one row per grid column in grid order in the table "tblColumns" —
// the title (editable; checked when the column is shown), the width in pixels (editable) and the field name.
// "btnUp" / "btnDown" move the selected row; "btnOK" / "btnCancel".
#include <QDialog>

#include "ColumnLayout.h"

class QTableWidget;

namespace sw::gridkit {

class ColumnDialog : public QDialog {
  Q_OBJECT

 public:
  ColumnDialog(const ColumnLayout& layout, QWidget* parent);

  // The layout as the table shows it now (a width that is not a number keeps the column's width).
  ColumnLayout Layout() const;

 private:
  void MoveSelected(int by);
  ColumnLayout original_;
  QTableWidget* table_;
};

}  // namespace sw::gridkit
