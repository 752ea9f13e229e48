#pragma once
// The report designer: a dialog over a layout. The page (title, header, footer, orientation, font size) on
// top; below, one page per table with its columns (field, title, width in mm, alignment, format; add,
// remove, move, default columns), its grouping field, the fields it sums and whether it prints a total.
//
// Components (object names, for scripted runs): edtTitle, edtHeaderLeft, edtHeaderRight, edtFooter,
// chkLandscape, spnFontSize, pgTables (a QTabWidget); on table page i: tblColumns<i> (columns 字段, 标题,
// 宽度(毫米), 对齐, 格式), cbxGroup<i>, lstSums<i> (checkable), chkTotal<i>, btnAddColumn<i>,
// btnDeleteColumn<i>, btnUp<i>, btnDown<i>, btnDefault<i>; the OK and Cancel buttons.
#include <QDialog>
#include <optional>
#include <vector>

#include "ReportLayout.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QTabWidget;

namespace sw::printdesk {

class ReportDesigner : public QDialog {
  Q_OBJECT

 public:
  // `tables`: the data sets of the report in order (their fields fill the choices), at least one page.
  ReportDesigner(const ReportLayout& layout, std::vector<const TClientDataSet*> tables,
                 QWidget* parent = nullptr);

  // The layout as the dialog shows it now.
  ReportLayout Layout() const;

 private:
  void AddTablePage(int index, const TableLayout& table);

  std::vector<const TClientDataSet*> tables_;
  QLineEdit* title_ = nullptr;
  QLineEdit* headerLeft_ = nullptr;
  QLineEdit* headerRight_ = nullptr;
  QLineEdit* footer_ = nullptr;
  QCheckBox* landscape_ = nullptr;
  QDoubleSpinBox* fontSize_ = nullptr;
  QTabWidget* pages_ = nullptr;
};

// Runs the designer modally; the edited layout on OK, nothing when cancelled.
std::optional<ReportLayout> DesignLayout(const ReportLayout& layout,
                                         std::vector<const TClientDataSet*> tables);

}  // namespace sw::printdesk
