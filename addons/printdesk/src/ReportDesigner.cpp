/*
 * Builds a modal dialog for editing a report layout. The page fields sit at the top, with one tab
 * per table holding a grid of columns plus its grouping, sum and total controls. The constructor
 * creates one tab for each table, taking the saved table layout, a default derived from the data
 * set, or an empty one. Widgets on tab i carry object names ending in i, and `Layout` finds them
 * again by those names to read the dialog back into a `ReportLayout`. The buttons on each tab
 * change only their own grid through lambdas that capture that grid and its field list.
 * `DesignLayout` runs the dialog and returns the result only when the user confirms.
 */
#include "ReportDesigner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw::printdesk {

namespace {

using ui::FromQ;
using ui::ToQ;

// The grid's column indices; `cCount` is the number of columns. The field and alignment cells hold
// combo boxes, and the others hold plain items.
enum Col { cField, cTitle, cWidth, cAlign, cFormat, cCount };

const char* const kAlignCaptions[] = {"左", "中", "右"};

// Gives each table tab's widgets a unique name such as `tblColumns1`, which `Layout` uses to find
// them again.
QString Name(const char* base, int index) {
  return QString::fromLatin1(base) + QString::number(index);
}

QStringList FieldNames(const TClientDataSet* ds) {
  QStringList names;
  for (std::size_t i = 0; ds != nullptr && i < ds->FieldCount(); ++i) names << ToQ(ds->Fields(i).FieldName());
  return names;
}

// Fills one grid row from a column and replaces any widgets already in the row. The field combo is
// editable, so a field name that the data set does not list can still be kept.
void SetRow(QTableWidget& t, int row, const ReportColumn& c, const QStringList& fields) {
  auto* field = new QComboBox(&t);
  field->setEditable(true);
  field->addItems(fields);
  field->setCurrentText(ToQ(c.field));
  t.setCellWidget(row, cField, field);
  t.setItem(row, cTitle, new QTableWidgetItem(ToQ(c.title)));
  t.setItem(row, cWidth, new QTableWidgetItem(QString::number(c.widthMm)));
  auto* align = new QComboBox(&t);
  for (const char* a : kAlignCaptions) align->addItem(QString::fromUtf8(a));
  // The alignment's enum value is used as an index into `kAlignCaptions`, so the enum's order must
  // match the caption order.
  align->setCurrentIndex(static_cast<int>(c.align));
  t.setCellWidget(row, cAlign, align);
  t.setItem(row, cFormat, new QTableWidgetItem(ToQ(c.format)));
}

// Reads a row back into a column. A missing text item counts as empty, but the two combo-box cells
// are assumed to be present, which `SetRow` guarantees for every row.
ReportColumn GetRow(const QTableWidget& t, int row) {
  ReportColumn c;
  c.field = Trim(FromQ(static_cast<QComboBox*>(t.cellWidget(row, cField))->currentText()));
  c.title = t.item(row, cTitle) ? FromQ(t.item(row, cTitle)->text()) : "";
  bool ok = false;
  const double w = t.item(row, cWidth) ? t.item(row, cWidth)->text().toDouble(&ok) : 0;
  // A width below 2 mm or one that does not parse falls back to 25 mm; for example "30" stays 30,
  // while "1.5" or "abc" become 25.
  c.widthMm = ok && w >= 2 ? w : 25;
  c.align = static_cast<Align>(static_cast<QComboBox*>(t.cellWidget(row, cAlign))->currentIndex());
  c.format = t.item(row, cFormat) ? FromQ(t.item(row, cFormat)->text()) : "";
  return c;
}

// Swaps two rows of the column table by their values.
void SwapRows(QTableWidget& t, int a, int b, const QStringList& fields) {
  const ReportColumn ca = GetRow(t, a), cb = GetRow(t, b);
  SetRow(t, a, cb, fields);
  SetRow(t, b, ca, fields);
  // The selection follows the moved row, so pressing Up or Down again keeps moving the same
  // column.
  t.setCurrentCell(b, cTitle);
}

}  // namespace

ReportDesigner::ReportDesigner(const ReportLayout& layout, std::vector<const TClientDataSet*> tables,
                               QWidget* parent)
    : QDialog(parent), tables_(std::move(tables)) {
  setObjectName("ReportDesigner");
  setWindowTitle(QString::fromUtf8("报表设计"));
  resize(760, 560);
  auto* page = new QFormLayout;
  title_ = new QLineEdit(ToQ(layout.title), this);
  title_->setObjectName("edtTitle");
  headerLeft_ = new QLineEdit(ToQ(layout.headerLeft), this);
  headerLeft_->setObjectName("edtHeaderLeft");
  headerRight_ = new QLineEdit(ToQ(layout.headerRight), this);
  headerRight_->setObjectName("edtHeaderRight");
  footer_ = new QLineEdit(ToQ(layout.footer), this);
  footer_->setObjectName("edtFooter");
  landscape_ = new QCheckBox(QString::fromUtf8("横向"), this);
  landscape_->setObjectName("chkLandscape");
  landscape_->setChecked(layout.landscape);
  fontSize_ = new QDoubleSpinBox(this);
  fontSize_->setObjectName("spnFontSize");
  fontSize_->setRange(4, 48);
  fontSize_->setValue(layout.fontSize);
  page->addRow(QString::fromUtf8("标题"), title_);
  page->addRow(QString::fromUtf8("页眉左"), headerLeft_);
  page->addRow(QString::fromUtf8("页眉右"), headerRight_);
  page->addRow(QString::fromUtf8("页脚"), footer_);
  auto* row = new QHBoxLayout;
  row->addWidget(landscape_);
  row->addWidget(new QLabel(QString::fromUtf8("字号"), this));
  row->addWidget(fontSize_);
  row->addStretch();
  page->addRow(row);
  page->addRow(new QLabel(
      QString::fromUtf8("页眉页脚可用：{FunName} 功能名称，{Title} 标题，{Format} 格式名称，{Date} 日期，"
                        "{Time} 时间，{Page} 页号，{Pages} 总页数"),
      this));

  pages_ = new QTabWidget(this);
  pages_->setObjectName("pgTables");
  // There is always at least one tab. For example, two data sets with one saved table layout give
  // two tabs: the first from the saved layout and the second from defaults for the second data
  // set.
  const std::size_t count = std::max<std::size_t>({tables_.size(), layout.tables.size(), 1});
  for (std::size_t i = 0; i < count; ++i) {
    TableLayout t;
    // A saved table layout wins over defaults. A tab with neither a saved layout nor a data set
    // starts with no columns.
    if (i < layout.tables.size()) {
      t = layout.tables[i];
    } else if (i < tables_.size() && tables_[i] != nullptr) {
      t = DefaultTableLayout(*tables_[i]);
    }
    AddTablePage(static_cast<int>(i), t);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* main = new QVBoxLayout(this);
  main->addLayout(page);
  main->addWidget(pages_, 1);
  main->addWidget(buttons);
}

void ReportDesigner::AddTablePage(int index, const TableLayout& table) {
  // Tabs with no data set behind them get an empty field list, so their combos offer no choices
  // but still accept typed names.
  const TClientDataSet* ds = index < static_cast<int>(tables_.size()) ? tables_[index] : nullptr;
  const QStringList fields = FieldNames(ds);
  auto* w = new QWidget(pages_);
  auto* grid = new QTableWidget(0, cCount, w);
  grid->setObjectName(Name("tblColumns", index));
  grid->setHorizontalHeaderLabels({QString::fromUtf8("字段"), QString::fromUtf8("标题"),
                                   QString::fromUtf8("宽度(毫米)"), QString::fromUtf8("对齐"),
                                   QString::fromUtf8("格式")});
  grid->horizontalHeader()->setStretchLastSection(true);
  for (const auto& c : table.columns) {
    grid->insertRow(grid->rowCount());
    SetRow(*grid, grid->rowCount() - 1, c, fields);
  }
  auto button = [&](const char* base, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), w);
    b->setObjectName(Name(base, index));
    return b;
  };
  QPushButton* add = button("btnAddColumn", "增加列");
  QPushButton* del = button("btnDeleteColumn", "删除列");
  QPushButton* up = button("btnUp", "上移");
  QPushButton* down = button("btnDown", "下移");
  QPushButton* defaults = button("btnDefault", "默认列");
  // The field list is copied into the lambda, because the button outlives this function's local
  // `fields`.
  connect(add, &QPushButton::clicked, grid, [grid, fields] {
    grid->insertRow(grid->rowCount());
    ReportColumn c;
    // A new column starts on the first field when there is one; otherwise it has an empty field
    // and is dropped by `Layout` unless a name is typed in.
    if (!fields.isEmpty()) c.field = FromQ(fields.front());
    SetRow(*grid, grid->rowCount() - 1, c, fields);
  });
  // Does nothing when no row is selected.
  connect(del, &QPushButton::clicked, grid, [grid] {
    if (grid->currentRow() >= 0) grid->removeRow(grid->currentRow());
  });
  connect(up, &QPushButton::clicked, grid, [grid, fields] {
    const int r = grid->currentRow();
    if (r > 0) SwapRows(*grid, r, r - 1, fields);
  });
  connect(down, &QPushButton::clicked, grid, [grid, fields] {
    const int r = grid->currentRow();
    if (r >= 0 && r + 1 < grid->rowCount()) SwapRows(*grid, r, r + 1, fields);
  });
  // Replaces all rows with the data set's default columns. This does nothing on a tab that has no
  // data set.
  connect(defaults, &QPushButton::clicked, grid, [grid, ds, fields] {
    if (ds == nullptr) return;
    grid->setRowCount(0);
    for (const auto& c : DefaultTableLayout(*ds).columns) {
      grid->insertRow(grid->rowCount());
      SetRow(*grid, grid->rowCount() - 1, c, fields);
    }
  });
  auto* group = new QComboBox(w);
  group->setObjectName(Name("cbxGroup", index));
  group->setEditable(true);
  // The blank first entry lets the user choose "no grouping".
  group->addItem(QString());
  group->addItems(fields);
  group->setCurrentText(ToQ(table.groupBy));
  auto* sums = new QListWidget(w);
  sums->setObjectName(Name("lstSums", index));
  QStringList sumChoices;
  for (std::size_t i = 0; ds != nullptr && i < ds->FieldCount(); ++i) {
    if (IsNumericFieldType(ds->Fields(i).DataType())) sumChoices << ToQ(ds->Fields(i).FieldName());
  }
  // Sum fields saved in the layout but not numeric fields of the data set are still offered, so
  // reopening the designer does not silently drop them. The comparison ignores case.
  for (const auto& s : table.sums) {
    if (!sumChoices.contains(ToQ(s), Qt::CaseInsensitive)) sumChoices << ToQ(s);
  }
  for (const QString& name : sumChoices) {
    auto* item = new QListWidgetItem(name, sums);
    bool on = false;
    // An entry is ticked when any saved sum matches its name; the match ignores case.
    for (const auto& s : table.sums) on = on || SameText(s, FromQ(name));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  auto* total = new QCheckBox(QString::fromUtf8("打印合计"), w);
  total->setObjectName(Name("chkTotal", index));
  total->setChecked(table.total);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, del, up, down, defaults}) buttons->addWidget(b);
  buttons->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(grid, 1);
  top->addLayout(buttons);
  auto* bottom = new QFormLayout;
  bottom->addRow(QString::fromUtf8("分组字段"), group);
  bottom->addRow(QString::fromUtf8("求和字段"), sums);
  bottom->addRow(total);
  auto* box = new QVBoxLayout(w);
  box->addLayout(top, 1);
  box->addLayout(bottom);
  pages_->addTab(w, QString::fromUtf8("表 %1").arg(index + 1));
}

// Reads the widgets back as they stand now, whether or not the dialog was accepted, so the caller
// decides whether to use the result.
ReportLayout ReportDesigner::Layout() const {
  ReportLayout l;
  l.title = FromQ(title_->text());
  l.headerLeft = FromQ(headerLeft_->text());
  l.headerRight = FromQ(headerRight_->text());
  l.footer = FromQ(footer_->text());
  l.landscape = landscape_->isChecked();
  l.fontSize = fontSize_->value();
  for (int i = 0; i < pages_->count(); ++i) {
    const QWidget* w = pages_->widget(i);
    TableLayout t;
    // Tab i is found through the names given when it was created; this relies on tabs being added
    // in index order and never reordered.
    const auto* grid = w->findChild<QTableWidget*>(Name("tblColumns", i));
    for (int r = 0; r < grid->rowCount(); ++r) {
      ReportColumn c = GetRow(*grid, r);
      // Rows with an empty field are dropped, so blank rows never reach the saved layout.
      if (!c.field.empty()) t.columns.push_back(std::move(c));
    }
    t.groupBy = Trim(FromQ(w->findChild<QComboBox*>(Name("cbxGroup", i))->currentText()));
    const auto* sums = w->findChild<QListWidget*>(Name("lstSums", i));
    for (int r = 0; r < sums->count(); ++r) {
      if (sums->item(r)->checkState() == Qt::Checked) t.sums.push_back(FromQ(sums->item(r)->text()));
    }
    t.total = w->findChild<QCheckBox*>(Name("chkTotal", i))->isChecked();
    l.tables.push_back(std::move(t));
  }
  return l;
}

std::optional<ReportLayout> DesignLayout(const ReportLayout& layout,
                                         std::vector<const TClientDataSet*> tables) {
  ReportDesigner dialog(layout, std::move(tables));
  // A cancel or close returns nothing, and the caller keeps its previous layout.
  if (ui::RunModal(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.Layout();
}

}  // namespace sw::printdesk
