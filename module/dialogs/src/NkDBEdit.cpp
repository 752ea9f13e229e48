/*
 * Defines the constructor of TNkDBEdit, which only forwards parent and name to TDBEdit.
 */
#include "sw/dialogs/NkDBEdit.h"

namespace sw {

TNkDBEdit::TNkDBEdit(QWidget* parent, const std::string& name) : TDBEdit(parent, name) {}

}  // namespace sw
