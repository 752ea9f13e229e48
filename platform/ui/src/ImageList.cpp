/*
 * Keeps an ordered list of icons with one shared display size and emits Changed after each add,
 * clear or size change so that users can refresh. Add returns the new icon's index, or -1 for a
 * null icon, and Icon returns an empty icon for an index out of range.
 */
#include "sw/ui/ImageList.h"

#include <QFileInfo>
#include <QImageReader>

#include "sw/ui/QtText.h"

namespace sw {

TImageList::TImageList(QObject* parent, const std::string& name) : QObject(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
}

int TImageList::Add(const QIcon& icon) {
  if (icon.isNull()) return -1;
  images_.push_back(icon);
  emit Changed();
  return Count() - 1;
}

int TImageList::AddFile(const std::string& file) {
  const QString path = ui::ToQ(file);
  // QIcon accepts any path lazily; only a file an image reader understands is an image.
  if (!QFileInfo(path).isFile() || QImageReader(path).format().isEmpty()) return -1;
  return Add(QIcon(path));
}

void TImageList::Clear() {
  images_.clear();
  emit Changed();
}

QIcon TImageList::Icon(int index) const {
  return index >= 0 && index < Count() ? images_[static_cast<std::size_t>(index)] : QIcon();
}

void TImageList::SetSize(int width, int height) {
  size_ = QSize(width, height);
  emit Changed();
}

}  // namespace sw
