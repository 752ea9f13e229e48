#pragma once
// TNkDBEdit: a labelled data-bound edit that list forms place by hand; the query form replaces each one by a
// real editor for its property at run time and reads the properties below to do so.
#include <QPointer>
#include <string>

#include "sw/dialogs/Export.h"
#include "sw/ui/DBEdits.h"

namespace sw {

// Which editor replaces the edit.
enum TControlType { Nkdefault = 0, Nkcombobox = 1, Nkedit = 2, Nklist = 3, Nkeditbut = 4 };
// Where its label goes.
enum TLocationType { NkTop = 0, NkLeft = 1 };

class SW_DIALOGS_EXPORT TNkDBEdit : public TDBEdit {
  Q_OBJECT

 public:
  explicit TNkDBEdit(QWidget* parent = nullptr, const std::string& name = {});

  TControlType ControlType = Nkdefault;
  // The edit belongs to a search panel (its look-up fills the condition).
  bool issearch = false;
  bool LabelAuto = false;
  // Label text; empty means the property's caption.
  std::string LabelCaption;
  TLocationType LabelLocation = NkTop;
  // Label distance in pixels.
  int LabelPosition = 0;

  // The editor that replaced this edit (not owned; null when there is none or it is gone).
  QObject* GetAobject() const { return aobject_; }
  void SetAobject(QObject* editor) { aobject_ = editor; }

 private:
  QPointer<QObject> aobject_;
};

}  // namespace sw
