#pragma once
// The result grid of the screens built on the query form.
#include <string>

class QWidget;

namespace sw {

class TDBGridEh;
class TfrmBaseAA;

// A read-only grid named `name`, child of `parent`, bound to the form's master source: fixed and footer cells
// in the list colour, one footer row (the sums BuildGridColumns sets up) and the form's grid pop-up menu.
TDBGridEh* CreateScreenGrid(TfrmBaseAA& form, QWidget& parent, const std::string& name);

}  // namespace sw
