// A stand-in add-on for the one-copy test: a shared library of its own, loaded with dlopen, that links the
// platform libraries as a real add-on does and reports what it sees of the objects the module hands it.
#include <QWidget>

#include "sw/core/MessageSink.h"
#include "sw/ui/DBGridEh.h"

extern "C" {

// The message sink in use, as this library sees it.
__attribute__((visibility("default"))) sw::MessageSink* SharedAddonMessageSink() {
  return &sw::CurrentMessageSink();
}

// Shows a box through the sink in use; returns the pressed button.
__attribute__((visibility("default"))) int SharedAddonShowBox(const char* text) {
  return sw::ShowCaptionedBox(sw::MessageKind::Information, text, sw::mb::kOk | sw::mb::kIconInformation);
}

// 1 when the widget is a grid of ours by C++ type information, 2 more when Qt's own type check (which
// compares the address of the class's meta-object) agrees; the grid's object name is written to `name`.
__attribute__((visibility("default"))) int SharedAddonGridKind(QWidget* widget) {
  int kind = 0;
  if (dynamic_cast<sw::TDBGridEh*>(widget) != nullptr) kind |= 1;
  if (qobject_cast<sw::TDBGridEh*>(widget) != nullptr) kind |= 2;
  return kind;
}

}  // extern "C"
