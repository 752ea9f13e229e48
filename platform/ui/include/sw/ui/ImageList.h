#pragma once
// TImageList: the images of a form's actions and toolbar buttons, addressed by index. All images are shown
// at the list's size (16 x 16, or 32 x 32 for large icons).
#include <QIcon>
#include <QObject>
#include <QSize>
#include <string>
#include <vector>

#include "sw/ui/Export.h"

namespace sw {

class SW_UI_EXPORT TImageList : public QObject {
  Q_OBJECT

 public:
  explicit TImageList(QObject* parent = nullptr, const std::string& name = {});

  // Adds an image and returns its index; a null icon is not added (-1).
  int Add(const QIcon& icon);
  // Adds the image in a file (PNG, SVG, ICO, ...); -1 when the file is missing or not an image.
  int AddFile(const std::string& file);
  void Clear();
  int Count() const { return static_cast<int>(images_.size()); }
  // The image at an index; a null icon out of range.
  QIcon Icon(int index) const;

  int Width() const { return size_.width(); }
  int Height() const { return size_.height(); }
  void SetSize(int width, int height);
  QSize Size() const { return size_; }

 signals:
  void Changed();

 private:
  std::vector<QIcon> images_;
  QSize size_{16, 16};
};

}  // namespace sw
