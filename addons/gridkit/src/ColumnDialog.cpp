/*
 * Lets the user edit a column layout in a three-column table: a title that can be edited and has a
 * visibility check box, a width, and a read-only field name. Each row's title item remembers the
 * column's index in the original layout, so the link survives when rows are moved up or down.
 * Layout rebuilds a ColumnLayout by taking each original entry in the table's current order and
 * applying the edited title, visibility and width. The layout key and user code are copied
 * unchanged from the original.
 */
#include "ColumnDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "sw/core/Text.h"
#include "sw/ui/QtText.h"

namespace sw::gridkit {

namespace {
enum Col { kTitle = 0, kWidth = 1, kField = 2 };
// Row data: the column's position in the layout the dialog started from.
constexpr int kOriginRole = Qt::UserRole;
}  // namespace

ColumnDialog::ColumnDialog(const ColumnLayout& layout, QWidget* parent) : QDialog(parent), original_(layout) {
  setObjectName("dlgGridColumns");
  setWindowTitle(ui::ToQ("列设置"));
  table_ = new QTableWidget(static_cast<int>(layout.columns.size()), 3, this);
  table_->setObjectName("tblColumns");
  table_->setHorizontalHeaderLabels({ui::ToQ("标题（勾选为显示）"), ui::ToQ("宽度"), ui::ToQ("字段")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setStretchLastSection(true);
  for (int r = 0; r < table_->rowCount(); ++r) {
    const ColumnLayoutEntry& e = layout.columns[static_cast<std::size_t>(r)];
    auto* title = new QTableWidgetItem(ui::ToQ(e.title));
    // The title cell is editable and checkable, while the field cell below is only selectable, so
    // field names cannot be changed.
    title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    title->setCheckState(e.visible ? Qt::Checked : Qt::Unchecked);
    title->setData(kOriginRole, r);
    table_->setItem(r, kTitle, title);
    table_->setItem(r, kWidth, new QTableWidgetItem(QString::number(e.width)));
    auto* field = new QTableWidgetItem(ui::ToQ(e.fieldName));
    field->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    table_->setItem(r, kField, field);
  }
  // Selecting the first row lets the move buttons work at once.
  if (table_->rowCount() > 0) table_->selectRow(0);

  auto* up = new QPushButton(ui::ToQ("上移"), this);
  up->setObjectName("btnUp");
  auto* down = new QPushButton(ui::ToQ("下移"), this);
  down->setObjectName("btnDown");
  auto* ok = new QPushButton(ui::ToQ("确定"), this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton(ui::ToQ("取消"), this);
  cancel->setObjectName("btnCancel");
  auto* moves = new QVBoxLayout;
  moves->addWidget(up);
  moves->addWidget(down);
  moves->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(table_);
  top->addLayout(moves);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layoutBox = new QVBoxLayout(this);
  layoutBox->addLayout(top);
  layoutBox->addLayout(buttons);
  resize(480, 360);

  connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ColumnDialog::MoveSelected(int by) {
  const int from = table_->currentRow();
  const int to = from + by;
  // Moving the top row up, the bottom row down, or moving with no row selected does nothing.
  if (from < 0 || to < 0 || to >= table_->rowCount()) return;
  for (int c = 0; c < table_->columnCount(); ++c) {
    // takeItem removes the items without deleting them, and the swap puts them back, so each
    // title's origin index travels with its row.
    QTableWidgetItem* a = table_->takeItem(from, c);
    QTableWidgetItem* b = table_->takeItem(to, c);
    table_->setItem(from, c, b);
    table_->setItem(to, c, a);
  }
  table_->selectRow(to);
}

ColumnLayout ColumnDialog::Layout() const {
  ColumnLayout layout{original_.layoutKey, original_.userCode, {}};
  for (int r = 0; r < table_->rowCount(); ++r) {
    const QTableWidgetItem* title = table_->item(r, kTitle);
    // Starting from the original entry keeps every field the table does not show.
    ColumnLayoutEntry e = original_.columns[static_cast<std::size_t>(title->data(kOriginRole).toInt())];
    e.title = ui::FromQ(title->text());
    e.visible = title->checkState() == Qt::Checked;
    bool ok = false;
    const int width = table_->item(r, kWidth)->text().trimmed().toInt(&ok);
    // A width that is not a non-negative whole number keeps the original: "abc" or "-5" leave it
    // unchanged, while " 120 " is trimmed to 120.
    if (ok && width >= 0) e.width = width;
    layout.columns.push_back(std::move(e));
  }
  return layout;
}

}  // namespace sw::gridkit
