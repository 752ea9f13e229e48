#pragma once
// Lays its items out left to right, starting a new row when the next item does not fit the width (when
// wrapping is on); rows are as high as their highest item.
#include <QLayout>
#include <QList>

namespace sw::ui {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr);
  ~FlowLayout() override;

  void SetWrap(bool wrap);
  bool Wrap() const { return wrap_; }

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return wrap_; }
  int heightForWidth(int width) const override { return Place(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places (or only measures) the visible items in `rect`; returns the height used.
  int Place(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  bool wrap_ = false;
};

}  // namespace sw::ui
