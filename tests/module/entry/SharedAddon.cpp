// A stand-in add-on for the one-copy test: a shared library of its own, loaded with dlopen, that links the
// platform libraries and the module's shared rules as a real add-on does and reports what it sees of the
// objects the module hands it.
#include <QWidget>

#include "sw/common/CommonUnits.h"
#include "sw/core/MessageSink.h"
#include "sw/data/sysBaseBL.h"
#include "sw/forms/UBase.h"
#include "sw/grid/LikeFilter.h"
#include "sw/ui/DBGridEh.h"

namespace {

// 1 when the object is a T by C++ type information, 2 more when Qt's own type check (which compares the
// address of the class's meta-object, so a second copy of the class fails it) agrees.
template <typename T>
int KindOf(QObject* object) {
  int kind = 0;
  if (dynamic_cast<T*>(object) != nullptr) kind |= 1;
  if (qobject_cast<T*>(object) != nullptr) kind |= 2;
  return kind;
}

}  // namespace

extern "C" {

// The message sink in use, as this library sees it.
__attribute__((visibility("default"))) sw::MessageSink* SharedAddonMessageSink() {
  return &sw::CurrentMessageSink();
}

// Shows a box through the sink in use; returns the pressed button.
__attribute__((visibility("default"))) int SharedAddonShowBox(const char* text) {
  return sw::ShowCaptionedBox(sw::MessageKind::Information, text, sw::mb::kOk | sw::mb::kIconInformation);
}

// How the widget is a grid of ours (see KindOf).
__attribute__((visibility("default"))) int SharedAddonGridKind(QWidget* widget) {
  return KindOf<sw::TDBGridEh>(widget);
}

// How the widget is a base form of the module (see KindOf).
__attribute__((visibility("default"))) int SharedAddonFormKind(QWidget* widget) {
  return KindOf<sw::TfrmBase>(widget);
}

// The class number of an entity data set handed over as a plain data set; -1 when it is none.
__attribute__((visibility("default"))) int SharedAddonEntityClass(sw::TClientDataSet* dataSet) {
  auto* entity = dynamic_cast<sw::TSysClassEntity*>(dataSet);
  return entity != nullptr ? entity->ClassID() : -1;
}

// The module's helper objects as this library sees them: the application helper and the shared grid filter.
__attribute__((visibility("default"))) const void* SharedAddonUApp() {
  return &sw::UApp();
}
__attribute__((visibility("default"))) const void* SharedAddonLikeFilter() {
  return &sw::LikeFilter();
}

}  // extern "C"
