/*
 * A 3-pixel handle that resizes a controlled widget by horizontal dragging. A press records the
 * pointer's global x and the widget's width. Each move then sets the widget's fixed width to that
 * starting width plus the distance moved, never below MinSize, and release ends the drag.
 */
#include "sw/ui/Splitter.h"

#include <QMouseEvent>
#include <algorithm>

#include "sw/ui/QtText.h"

namespace sw {

TSplitter::TSplitter(QWidget* parent, const std::string& name) : QWidget(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
  setFixedWidth(3);
  setCursor(Qt::SplitHCursor);
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (control_.isNull() || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressX_ = static_cast<int>(event->globalPosition().x());
  startWidth_ = control_->width();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  // A negative pressX_ means no drag is in progress.
  if (control_.isNull() || pressX_ < 0) return QWidget::mouseMoveEvent(event);
  const int delta = static_cast<int>(event->globalPosition().x()) - pressX_;
  control_->setFixedWidth(std::max(MinSize, startWidth_ + delta));
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
  pressX_ = -1;
  QWidget::mouseReleaseEvent(event);
}

}  // namespace sw
