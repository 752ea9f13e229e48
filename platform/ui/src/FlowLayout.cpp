/*
 * A QLayout that keeps its own list of items and runs every placement through one routine, Place,
 * which either sets each item's geometry or only measures. Because setGeometry and heightForWidth
 * share that routine, the height reported for a width always matches what is laid out. Wrapping is
 * a switch that invalidates the layout whenever it changes.
 */
#include "FlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace sw::ui {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {
  // Both start at zero, so items sit edge to edge until the caller sets spacing.
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;  // the layout owns its items (not their widgets)
}

void FlowLayout::SetWrap(bool wrap) {
  wrap_ = wrap;
  invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  return size;
}

QSize FlowLayout::sizeHint() const {
  // A wrapping layout fits any width its largest item fits; otherwise it wants one row of everything.
  if (wrap_) return minimumSize();
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    // Spacing is added after every item, the last one included.
    width += item->sizeHint().width() + spacing();
    height = std::max(height, item->sizeHint().height());
  }
  return {width, height};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Place(rect, true);
}

int FlowLayout::Place(const QRect& rect, bool apply) const {
  int x = rect.x();
  int y = rect.y();
  int rowHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;  // hidden widgets take no room
    const QSize hint = item->sizeHint();
    // The first item of a row never wraps, so an item wider than the rectangle gets a row of its
    // own instead of wrapping forever. For example, with x 0 and width 100, a 60-wide item
    // followed by a 50-wide one wraps because 60+50 exceeds 100.
    if (wrap_ && x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += rowHeight + spacing();
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + spacing();
    rowHeight = std::max(rowHeight, hint.height());
  }
  // The result is measured from the rectangle's top and is 0 when no item is visible.
  return y + rowHeight - rect.y();
}

}  // namespace sw::ui
