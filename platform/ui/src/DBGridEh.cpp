/*
 * A data-aware table view. TDBGridEh owns a list of column descriptions and a TDBGridModel that
 * presents the data source's records. Around them sit a header that draws multi-level titles and
 * sort markers, a delegate that picks a cell editor for each column, and a footer strip painted
 * below the cells. Every change to the columns goes through ColumnsChanged, which reloads the
 * model, pushes widths and visibility to the header and recomputes the footer texts. The current
 * row and the source's record number follow each other in both directions. The syncing_ flag stops
 * each direction from echoing the other, and stops header resizes made by ApplyColumnLayout from
 * being written back into the columns.
 */
#include "sw/ui/DBGridEh.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>

#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridModel.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

// Captions use '|' to separate title levels, so "Amount|Net" has two levels, with Amount above
// Net.
std::vector<std::string> TitleParts(const std::string& caption) {
  return Split(caption, '|');
}

// Paints stacked title levels and the sort marker; sections of columns without a title button look the same
// but do not react to clicks (the grid ignores them).
class GridHeader : public QHeaderView {
 public:
  explicit GridHeader(TDBGridEh& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {
    setSectionsClickable(true);
    setHighlightSections(false);
  }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    // The header is one band per title level, at least one band, and each band is a font line plus
    // 6 pixels.
    s.setHeight(std::max(1, grid_.TitleLevels()) * (fontMetrics().height() + 6));
    return s;
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    if (!rect.isValid() || logical < 0 || static_cast<std::size_t>(logical) >= grid_.ColumnCount()) return;
    const TColumnEh& col = grid_.Column(static_cast<std::size_t>(logical));
    painter->save();
    painter->setClipRect(rect);
    const QColor fixed =
        grid_.FixedColor().isValid() ? grid_.FixedColor() : palette().color(QPalette::Button);
    painter->fillRect(rect, fixed);
    const auto parts = TitleParts(col.Title.Caption);
    const int levels = std::max(1, grid_.TitleLevels());
    // Example: with three levels and a section 60 pixels high, each band is 20 pixels. The lowest
    // part of a two-part title then starts at 20 and reaches the bottom, 40 pixels tall.
    const int bandHeight = rect.height() / levels;
    // When the column is sorted, 12 pixels at the right of the lowest level are kept free for the
    // marker.
    const int marker = col.Title.SortMarker == TSortMarkerEh::smNone ? 0 : 12;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const bool lowest = i + 1 == parts.size();
      // The lowest level of a title takes the remaining bands when it has fewer levels than the grid.
      const int top = rect.top() + static_cast<int>(i) * bandHeight;
      const int height = lowest ? rect.bottom() - top + 1 : bandHeight;
      QRect cell(rect.left(), top, rect.width(), height);
      if (!lowest) {
        // Neighbours sharing this level are drawn as one cell across them.
        const auto [first, last] = Group(logical, parts, i);
        // left is where the group's first section starts, in this section's coordinates, and right
        // adds the group's full width. Each section in the run paints the same wide cell clipped
        // to its own rect, so the shared text comes out centred across the whole run.
        const int left = rect.left() - (sectionViewportPosition(logical) - sectionViewportPosition(first));
        const int right =
            left + sectionViewportPosition(last) + sectionSize(last) - sectionViewportPosition(first);
        cell = QRect(left, top, right - left, height);
      }
      painter->setPen(palette().color(QPalette::Mid));
      painter->drawRect(cell.adjusted(0, 0, -1, -1));
      // In non-flat mode a light edge on the top and left gives the cell a raised look.
      if (!grid_.Options().Flat) {
        painter->setPen(palette().color(QPalette::Light));
        painter->drawLine(cell.left() + 1, cell.top() + 1, cell.right() - 1, cell.top() + 1);
        painter->drawLine(cell.left() + 1, cell.top() + 1, cell.left() + 1, cell.bottom() - 1);
      }
      painter->setPen(palette().color(QPalette::ButtonText));
      painter->drawText(cell.adjusted(2, 0, -2 - (lowest ? marker : 0), 0), Qt::AlignCenter,
                        ui::ToQ(parts[i]));
    }
    if (marker != 0) {
      // The marker is centred 8 pixels from the right edge, in the lowest band. smDown draws a
      // triangle pointing down, and smUp draws one pointing up.
      const int cx = rect.right() - 8;
      const int cy = rect.bottom() - bandHeight / 2;
      QPolygon tri;
      if (col.Title.SortMarker == TSortMarkerEh::smDown)
        tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
      else
        tri << QPoint(cx - 4, cy + 3) << QPoint(cx + 4, cy + 3) << QPoint(cx, cy - 2);
      painter->setBrush(palette().color(QPalette::ButtonText));
      painter->drawPolygon(tri);
    }
    painter->restore();
  }

  // The run of visible sections around `logical` whose titles have the same texts on levels 0..level (and
  // a level below it).
  std::pair<int, int> Group(int logical, const std::vector<std::string>& parts, std::size_t level) const {
    const int count = static_cast<int>(grid_.ColumnCount());
    auto same = [&](int other) {
      if (other < 0 || other >= count || isSectionHidden(other)) return false;
      const auto p = TitleParts(grid_.Column(static_cast<std::size_t>(other)).Title.Caption);
      // A column whose title has no level below this one does not join the group, so its last
      // level is never merged with a neighbour's upper level.
      if (p.size() <= level + 1) return false;
      for (std::size_t k = 0; k <= level; ++k)
        if (p[k] != parts[k]) return false;
      return true;
    };
    int first = logical;
    // The run grows left and right from the column while neighbours match. A hidden section or the
    // grid's edge ends it.
    int last = logical;
    while (same(first - 1)) --first;
    while (same(last + 1)) ++last;
    return {first, last};
  }

 private:
  TDBGridEh& grid_;
};

// Editors of the cells: a drop-down list for pick-list columns, an edit with an ellipsis button for
// button columns, a plain edit otherwise. Check-box columns toggle without an editor.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(TDBGridEh& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const TColumnEh& col = grid_.Column(static_cast<std::size_t>(index.column()));
    // A pick list takes precedence over the ellipsis button style.
    if (!col.PickList.empty()) {
      auto* combo = new QComboBox(parent);  // owned by the view's viewport
      combo->setObjectName("PickList");
      for (const auto& item : col.PickList) combo->addItem(ui::ToQ(item));
      return combo;
    }
    if (col.ButtonStyle == TColumnButtonStyleEh::cbsEllipsis) {
      auto* box = new QWidget(parent);  // owned by the view's viewport
      box->setObjectName("EllipsisEditor");
      auto* layout = new QHBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
      auto* edit = new QLineEdit(box);
      edit->setObjectName("Edit");
      auto* button = new QToolButton(box);
      button->setObjectName("EllipsisButton");
      button->setText(QStringLiteral("…"));
      layout->addWidget(edit, 1);
      layout->addWidget(button);
      // Focus goes to the inner edit, so typing starts there.
      box->setFocusProxy(edit);
      TDBGridEh* grid = &grid_;
      const int column = index.column();
      // Only the grid pointer and the column index are captured. The column is looked up when the
      // button is clicked, so the current callback runs, and it runs before the signal is emitted.
      QObject::connect(button, &QToolButton::clicked, grid, [grid, column] {
        TColumnEh& c = grid->Column(static_cast<std::size_t>(column));
        if (c.OnEditButtonClick) c.OnEditButtonClick(c);
        emit grid->EditButtonClick(grid, column);
      });
      return box;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // The pick list is matched on the displayed text, not on the stored key. Text that is not in
      // the list selects nothing.
      combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString()));
      return;
    }
    // Only the ellipsis editor has a child QLineEdit named "Edit". Other editors fall through to
    // the default handling.
    if (auto* edit = editor->findChild<QLineEdit*>("Edit")) {
      edit->setText(text);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const TColumnEh& col = grid_.Column(static_cast<std::size_t>(index.column()));
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const int i = combo->currentIndex();
      // With nothing selected, nothing is written. Otherwise the key at the same index is stored
      // when KeyList has one, and the picked text when it does not.
      if (i < 0) return;
      const std::string& stored = static_cast<std::size_t>(i) < col.KeyList.size()
                                      ? col.KeyList[static_cast<std::size_t>(i)]
                                      : col.PickList[static_cast<std::size_t>(i)];
      model->setData(index, ui::ToQ(stored), Qt::EditRole);
      return;
    }
    if (auto* edit = editor->findChild<QLineEdit*>("Edit")) {
      model->setData(index, edit->text(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  TDBGridEh& grid_;
};

}  // namespace

// The footer row: one cell per column, aligned with the title sections and following horizontal scrolling.
class TDBGridFooter : public QWidget {
 public:
  explicit TDBGridFooter(TDBGridEh& grid) : QWidget(&grid), grid_(grid) { setObjectName("Footer"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor back =
        grid_.FooterColor().isValid() ? grid_.FooterColor() : palette().color(QPalette::Button);
    p.fillRect(rect(), back);
    QHeaderView* header = grid_.horizontalHeader();
    // Section positions are measured inside the header's viewport, so the vertical header's width
    // is added to line the footer cells up under the columns. Horizontal scrolling is already
    // included in sectionViewportPosition.
    const int offset = grid_.verticalHeader()->isVisible() ? grid_.verticalHeader()->width() : 0;
    p.setPen(palette().color(QPalette::ButtonText));
    for (std::size_t c = 0; c < grid_.ColumnCount(); ++c) {
      const int logical = static_cast<int>(c);
      if (header->isSectionHidden(logical)) continue;
      QRect cell(offset + header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                 height());
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
      p.setPen(palette().color(QPalette::ButtonText));
      const std::string text = grid_.FooterText(c);
      // A cell with empty text draws only its border. Text uses the column's alignment, with 3
      // pixels of padding on each side.
      if (!text.empty()) p.drawText(cell.adjusted(3, 0, -3, 0), grid_.Column(c).Alignment, ui::ToQ(text));
    }
  }

 private:
  TDBGridEh& grid_;
};

TDBGridEh::TDBGridEh(QWidget* parent, const std::string& name) : QTableView(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
  model_ = std::make_unique<TDBGridModel>(*this);
  setHorizontalHeader(new GridHeader(*this));  // the view takes ownership
  setModel(model_.get());
  setItemDelegate(new GridDelegate(*this));  // child of the grid
  verticalHeader()->setVisible(true);
  // Rows have a fixed height of a font line plus 6 pixels, the same unit the header bands and
  // footer rows use.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setWordWrap(false);
  footer_ = new TDBGridFooter(*this);  // child of the grid
  footer_->hide();
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGridEh::OnSectionClicked);
  // A resize made by the user is saved into the column's Width. Resizes made while syncing_ is
  // set, during ApplyColumnLayout, are not saved. The footer repaints in both cases to follow the
  // new widths.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (!syncing_ && logical >= 0 && static_cast<std::size_t>(logical) < columns_.size())
      columns_[static_cast<std::size_t>(logical)]->Width = size;
    footer_->update();
  });
  // The footer repaints on horizontal scrolling, so its cells move with the columns.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
}

TDBGridEh::~TDBGridEh() {
  // The view must let go of the model before the model goes.
  setModel(nullptr);
}

void TDBGridEh::SetDataSource(TDBDataSource* source) {
  // Setting the same source again does nothing. Otherwise every connection from the old source is
  // dropped before the new one is wired.
  if (source_ == source) return;
  if (source_ != nullptr) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_ != nullptr) {
    for (auto signal : {&TDBDataSource::DataChanged, &TDBDataSource::DataSetReplaced})
      connect(source_, signal, this, [this] {
        model_->Reload();
        RefreshFooter();
      });
    connect(source_, &TDBDataSource::RecordChanged, this, [this] {
      // The model is given the record number, or -1 when it has no records, and the footer sums
      // are recomputed.
      model_->RecordChanged(model_->RecordCount() > 0 ? source_->RecNo() : -1);
      RefreshFooter();
    });
    connect(source_, &TDBDataSource::Scrolled, this, [this] {
      // A scroll caused by this grid moving the source in currentChanged is ignored. Otherwise the
      // current cell follows the source's record number, keeping the current column, or column 0
      // if there is none. syncing_ stops currentChanged from moving the source back.
      if (syncing_) return;
      const int row = source_->RecNo();
      if (row >= 0 && row < model_->rowCount()) {
        syncing_ = true;
        setCurrentIndex(model_->index(row, std::max(0, currentIndex().column())));
        syncing_ = false;
      }
    });
    // A destroyed source leaves the grid empty rather than pointing at a dead object.
    connect(source_, &QObject::destroyed, this, [this] {
      source_ = nullptr;
      model_->Reload();
      RefreshFooter();
    });
  }
  // The new source's data, layout and footer are shown at once.
  model_->Reload();
  ApplyColumnLayout();
  RefreshFooter();
}

TColumnEh& TDBGridEh::AddColumn(const std::string& fieldName, const std::string& title) {
  auto col = std::make_unique<TColumnEh>();
  col->FieldName = fieldName;
  // An empty title falls back to the field name.
  col->Title.Caption = title.empty() ? fieldName : title;
  columns_.push_back(std::move(col));
  ColumnsChanged();
  // The returned reference stays valid for as long as the column exists, because columns are held
  // by unique_ptr and growing the vector moves only the pointers.
  return *columns_.back();
}

void TDBGridEh::ClearColumns() {
  columns_.clear();
  ColumnsChanged();
}

TColumnEh& TDBGridEh::Column(std::size_t index) {
  if (index >= columns_.size())
    throw Error("Grid column index " + IntToStr(static_cast<std::int64_t>(index)) + " is out of range");
  return *columns_[index];
}

const TColumnEh& TDBGridEh::Column(std::size_t index) const {
  // The const overload reuses the checked one, so both throw Error for an index out of range.
  return const_cast<TDBGridEh*>(this)->Column(index);
}

void TDBGridEh::MoveColumn(std::size_t from, std::size_t to) {
  if (from >= columns_.size() || to >= columns_.size())
    throw Error("Grid column move " + IntToStr(static_cast<std::int64_t>(from)) + " -> " +
                IntToStr(static_cast<std::int64_t>(to)) + " is out of range");
  if (from == to) return;
  // Example: in [A,B,C,D,E], moving from 1 to 3 gives [A,C,D,B,E], and moving from 3 to 1 gives
  // [A,D,B,C,E].
  auto first = columns_.begin();
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
  ColumnsChanged();
}

TColumnEh* TDBGridEh::ColumnByFieldName(const std::string& fieldName) {
  // Names are compared with SameText. The first matching column is returned, or null if none
  // matches.
  for (auto& c : columns_)
    if (SameText(c->FieldName, fieldName)) return c.get();
  return nullptr;
}

void TDBGridEh::ColumnsChanged() {
  // The model reloads first, so the header has a section for every column by the time widths and
  // hiding are applied.
  model_->Reload();
  ApplyColumnLayout();
  RefreshFooter();
}

void TDBGridEh::ApplyColumnLayout() {
  // syncing_ keeps the sectionResized handler from writing these widths back into the columns.
  syncing_ = true;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int logical = static_cast<int>(i);
    horizontalHeader()->resizeSection(logical, columns_[i]->Width);
    setColumnHidden(logical, !columns_[i]->Visible);
  }
  syncing_ = false;
  horizontalHeader()->updateGeometry();
  updateGeometries();
  viewport()->update();
}

void TDBGridEh::ApplyOptions() {
  // MultiSelect switches between extended and single selection. ReadOnly removes every edit
  // trigger. The footer and the title area are refreshed afterwards.
  setSelectionMode(options_.MultiSelect ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
  setEditTriggers(options_.ReadOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
  LayoutFooter();
  horizontalHeader()->viewport()->update();
}

void TDBGridEh::SetFixedColor(const QColor& c) {
  fixedColor_ = c;
  horizontalHeader()->viewport()->update();
}

void TDBGridEh::SetFooterColor(const QColor& c) {
  footerColor_ = c;
  footer_->update();
}

void TDBGridEh::OnSectionClicked(int logical) {
  if (logical < 0 || static_cast<std::size_t>(logical) >= columns_.size()) return;
  const bool ctrl = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
  ClickTitle(static_cast<std::size_t>(logical), ctrl);
}

void TDBGridEh::ClickTitle(std::size_t column, bool addToSort) {
  TColumnEh& col = Column(column);
  // Only columns with TitleButton react to clicks.
  if (!col.Title.TitleButton) return;
  if (options_.AutoSortMarking) {
    // With automatic marking, a click toggles the marker: down becomes up, and anything else
    // becomes down. All other markers are cleared first, unless Ctrl-click adds to a multi-column
    // sort. TitleBtnClick is emitted whether or not markers changed.
    const TSortMarkerEh next =
        col.Title.SortMarker == TSortMarkerEh::smDown ? TSortMarkerEh::smUp : TSortMarkerEh::smDown;
    if (!(addToSort && options_.MultiSortMarking))
      for (auto& c : columns_) c->Title.SortMarker = TSortMarkerEh::smNone;
    col.Title.SortMarker = next;
    horizontalHeader()->viewport()->update();
    emit SortMarkingChanged(this);
  }
  emit TitleBtnClick(this, static_cast<int>(column));
}

void TDBGridEh::SetSortMarker(std::size_t column, TSortMarkerEh marker) {
  Column(column).Title.SortMarker = marker;
  horizontalHeader()->viewport()->update();
}

std::string TDBGridEh::CellText(int row, std::size_t column) const {
  return model_->CellText(row, static_cast<int>(column));
}

std::string TDBGridEh::FooterText(std::size_t column) const {
  return column < footerTexts_.size() ? footerTexts_[column] : std::string();
}

QString TDBGridEh::footerCellText(int column) const {
  return column < 0 ? QString() : ui::ToQ(FooterText(static_cast<std::size_t>(column)));
}

int TDBGridEh::TitleLevels() const {
  int levels = 1;
  for (const auto& c : columns_)
    levels = std::max(levels, static_cast<int>(TitleParts(c->Title.Caption).size()));
  return levels;
}

std::vector<int> TDBGridEh::SelectedRows() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr) return rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  // Rows come back in ascending order, whatever order they were selected in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TDBGridEh::SelectRow(int row, bool add) {
  if (row < 0 || row >= model_->rowCount()) throw Error("Grid row " + IntToStr(row) + " does not exist");
  auto flags = QItemSelectionModel::Rows | QItemSelectionModel::Select;
  // The previous selection is cleared unless adding was asked for and multi-select is on.
  if (!add || !options_.MultiSelect) flags |= QItemSelectionModel::Clear;
  selectionModel()->select(model_->index(row, 0), flags);
  SetCurrentRow(row);
}

void TDBGridEh::SetCurrentRow(int row) {
  if (row < 0 || row >= model_->rowCount()) throw Error("Grid row " + IntToStr(row) + " does not exist");
  // In multi-select mode, moving the current row leaves the selection alone. Otherwise only that
  // row is selected.
  selectionModel()->setCurrentIndex(model_->index(row, std::max(0, currentIndex().column())),
                                    options_.MultiSelect
                                        ? QItemSelectionModel::NoUpdate
                                        : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TDBGridEh::CurrentRow() const {
  // The source's record number wins when there are records. Otherwise the view's current row is
  // used, or -1 when there is none.
  if (source_ != nullptr && model_->RecordCount() > 0) return source_->RecNo();
  return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TDBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The change is ignored while syncing from the source, when there is no source, or for an
  // invalid index.
  if (syncing_ || source_ == nullptr || !current.isValid()) return;
  if (current.row() != source_->RecNo()) {
    syncing_ = true;
    try {
      source_->MoveTo(current.row());  // may post a pending edit, which may be refused
    } catch (...) {
      TApplication::HandleException();
    }
    // The flag is reset after the catch, so a refused move cannot leave syncing_ set.
    syncing_ = false;
  }
}

void TDBGridEh::RefreshFooter() {
  // The texts are rebuilt from scratch, one per column, each empty by default.
  footerTexts_.assign(columns_.size(), std::string());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const TColumnFooterEh& f = columns_[i]->Footer;
    switch (f.ValueType) {
      case TFooterValueType::fvtNon:
        break;
      case TFooterValueType::fvtStaticText:
        footerTexts_[i] = f.Value;
        break;
      case TFooterValueType::fvtCount:
        footerTexts_[i] = IntToStr(model_->RecordCount());
        break;
      case TFooterValueType::fvtSum: {
        if (f.DisplayFormat == "*") {
          footerTexts_[i] = "*";  // the sum is hidden from this user
          break;
        }
        const auto sum = model_->ColumnSum(static_cast<int>(i));
        // When the model gives no sum, the cell stays empty.
        if (!sum) break;
        // Without a format the plain number is shown. With one, FormatFloat applies it.
        footerTexts_[i] = f.DisplayFormat.empty() ? FloatToStr(*sum) : FormatFloat(f.DisplayFormat, *sum);
        break;
      }
    }
  }
  footer_->update();
}

int TDBGridEh::FooterHeight() const {
  // Each footer row is a font line plus 6 pixels. Zero or a negative row count means no footer.
  return options_.FooterRowCount > 0 ? options_.FooterRowCount * (fontMetrics().height() + 6) : 0;
}

void TDBGridEh::LayoutFooter() {
  footer_->setVisible(FooterHeight() > 0);
  updateGeometries();
}

void TDBGridEh::updateGeometries() {
  QTableView::updateGeometries();
  const int h = FooterHeight();
  if (h <= 0) return;
  // The footer row sits below the cells, above the horizontal scroll bar.
  QMargins m = viewportMargins();
  // The margin is set only when it differs, so repeated geometry updates do not keep reapplying
  // it.
  if (m.bottom() != h) {
    m.setBottom(h);
    setViewportMargins(m);
  }
  const QRect vp = viewport()->geometry();
  QHeaderView* vh = verticalHeader();
  // The vertical header is placed at the viewport's top and height, just to its left.
  if (vh->isVisible()) vh->setGeometry(vp.left() - vh->width(), vp.top(), vh->width(), vp.height());
  // The footer spans the grid's width between the frame edges, starting just below the viewport,
  // and is raised above sibling widgets so they do not cover it.
  footer_->setGeometry(frameWidth(), vp.bottom() + 1, width() - 2 * frameWidth(), h);
  footer_->raise();
}

void TDBGridEh::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  LayoutFooter();
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent* event) {
  // Without a pop-up menu, the default context-menu handling runs.
  if (popup_ == nullptr) return QTableView::contextMenuEvent(event);
  // A form's pop-up menu remembers the grid it was opened for; a plain menu just opens.
  if (auto* menu = qobject_cast<TPopupMenu*>(popup_))
    menu->PopupFor(this, event->globalPos());
  else
    popup_->popup(event->globalPos());
}

}  // namespace sw
