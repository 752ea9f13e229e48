#pragma once
// A splitter bar between a control aligned to the left edge and the rest of its parent: dragging the bar
// changes the width of that control. Hiding the bar leaves the control's width as it is.
#include <QPointer>
#include <QWidget>
#include <string>

#include "sw/ui/Export.h"

namespace sw {

class SW_UI_EXPORT TSplitter : public QWidget {
  Q_OBJECT

 public:
  explicit TSplitter(QWidget* parent = nullptr, const std::string& name = {});

  // The control the bar resizes (not owned); nullptr: none.
  void SetControl(QWidget* control) { control_ = control; }
  QWidget* Control() const { return control_; }
  // The smallest width the control keeps while dragging.
  int MinSize = 30;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointer<QWidget> control_;
  int pressX_ = -1;
  int startWidth_ = 0;
};

}  // namespace sw
