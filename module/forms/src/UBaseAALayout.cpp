// The generated condition panel: the layout engine that places controls on an eight-column grid, and one
// condition control per property chosen by its edit kind and data type class.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "sw/common/CommonUnits.h"
#include "sw/common/InteInfo.h"
#include "sw/data/USysDict.h"
#include "sw/data/sysBaseBL.h"
#include "sw/forms/UBaseAA.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/QtText.h"

namespace sw {

// Every field of the layout state is reset, then recomputed from the container's size. The usable
// width is split into Units equal columns separated by ColGap. Example: a usable width of 800 with
// 8 units and a gap of 10 gives (800 - 70) / 8 = 91 pixels per unit, using integer division.
void TfrmBaseAA::InitLayout(QWidget& container) {
  Layout = TLayoutState{};
  Layout.CharWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("H"));
  Layout.UsableWidth = container.width() - 2 * Layout.MarginX;
  Layout.UsableHeight = container.height() - 2 * Layout.MarginY;
  Layout.UnitWidth = (Layout.UsableWidth - (Layout.Units - 1) * Layout.ColGap) / Layout.Units;
  Layout.RowPitch = Layout.RowHeight + Layout.LabelSpace + Layout.RowGap;
  Layout.X = Layout.MarginX;
  Layout.Y = Layout.MarginY;
}

int TfrmBaseAA::ControlWidth(const TSysPropDesc& prop) const {
  const TLayoutState& l = Layout;
  // The character count comes from DispWidth, then MaxLength, then a default of 8.
  const int chars = prop.DispWidth != 0 ? prop.DispWidth : (prop.MaxLength != 0 ? prop.MaxLength : 8);
  const double w = static_cast<double>(l.CharWidth) * chars;
  // Half-way ratios round to the even number of units (the current rounding mode is to nearest, ties even).
  const int units = l.UnitWidth > 0 ? static_cast<int>(std::nearbyint(w / l.UnitWidth + 0.5)) : 0;
  int width = units * l.UnitWidth + (units - 1) * l.ColGap;
  // A zero UnitWidth gives 0 units and a width of -ColGap, which falls back to UnitWidth. A width
  // wider than the row is capped at the full span of all units.
  if (width <= 0) width = l.UnitWidth;
  if (width > l.UsableWidth) width = l.Units * l.UnitWidth + (l.Units - 1) * l.ColGap;
  return width;
}

QLabel* TfrmBaseAA::PlaceControl(QWidget& container, QWidget& control, int width,
                                 const std::string& labelText) {
  TLayoutState& l = Layout;
  // The trailing gap is left out, so a control that ends exactly at the right margin stays on the
  // current row; otherwise placing wraps to the start of the next row.
  if (l.X + width - l.ColGap > l.UsableWidth + l.MarginX) {
    l.X = l.MarginX;
    l.Y += l.RowPitch;
  }
  // When the current row would pass the bottom, the container grows to hold one more row pitch
  // plus the margin, and UsableHeight is updated so the next call measures against the new size.
  if (l.UsableHeight < l.RowHeight + l.Y) {
    const int height = l.Y + l.RowPitch + l.MarginY;
    container.setMinimumHeight(height);
    container.resize(container.width(), height);
    l.UsableHeight = height - 2 * l.MarginY;
  }
  control.setParent(&container);
  // Each row reserves LabelSpace above the control; the label, when given, sits there at its
  // natural text width plus 6 pixels.
  control.setGeometry(l.X, l.Y + l.LabelSpace, width, l.RowHeight);
  control.show();
  QLabel* label = nullptr;
  if (!labelText.empty()) {
    label = new QLabel(ui::ToQ(labelText), &container);  // owned by the container
    const int natural = QFontMetrics(label->font()).horizontalAdvance(label->text());
    label->setGeometry(l.X, l.Y, natural + 6, label->sizeHint().height());
    label->show();
  }
  // X always advances by the control width plus the gap, whether or not a label was placed.
  l.X += width + l.ColGap;
  return label;
}

// Condition items are rebuilt from scratch. The first row starts 30 pixels lower than the margin.
// Only properties that are listed, offered as conditions and marked for the panel get a control.
void TfrmBaseAA::BuildConditionPanel(TSysClassEntity& entity, QWidget& container) {
  InitLayout(container);
  ConditionItems.clear();
  Layout.Y += 30;
  TSysClassDesc& desc = entity.ClassDesc();
  for (int i = 0; i < desc.PropCount(); ++i) {
    TSysPropDesc* prop = desc.PropByIndex(i);
    if (prop == nullptr || !prop->InList || !prop->InCondition || !prop->PanelCondition) continue;
    try {
      AddConditionControl(entity, *prop, container);
    } catch (const std::exception& e) {
      // A property that cannot be offered (an incomplete look-up) is reported and left off the panel.
      UApp().ShowError(e.what());
    }
  }
}

namespace {

// Controls are found by this name; the second control of a date range adds "To".
std::string ObjectNameOf(const TSysPropDesc& prop) {
  return "cnd" + prop.FieldName;
}

}  // namespace

// The item is pushed only after its controls are placed, so a throw leaves no entry in
// ConditionItems.
void TfrmBaseAA::AddConditionControl(TSysClassEntity& entity, TSysPropDesc& prop, QWidget& container) {
  auto item = std::make_unique<TSearchObject>();
  item->Caption = CleanCaption(prop.DispCaption());
  item->FieldName = prop.FieldName;
  item->DataType = prop.DataType;
  const std::string label = item->Caption + "：";
  const int width = ControlWidth(prop);
  const int cls = TypeClass(prop.DataType);
  if (prop.EditKind == ekEnum || prop.EditKind == ekLookup3) {
    item->ControlClass = kCtlCombo;
    std::vector<std::string> items;
    entity.GetPickList(prop, items, &item->Values);
    // Values is trimmed to the number of display texts. Both lists then get a leading empty entry,
    // so combo index i maps to Values[i] and index 0 means no condition.
    item->Values.resize(items.size());
    items.insert(items.begin(), kEmptyItem);
    item->Values.insert(item->Values.begin(), kEmptyCode);
    auto* combo = new QComboBox(&container);
    combo->setObjectName(ui::ToQ(ObjectNameOf(prop)));
    combo->setEditable(false);
    for (const std::string& text : items) combo->addItem(ui::ToQ(text));
    combo->setCurrentIndex(0);
    item->Control = combo;
    PlaceControl(container, *combo, width, label);
  } else if (prop.EditKind == ekLookup2 || prop.EditKind == ekDependent) {
    // Called before any widget is created, so a refused look-up leaves nothing on the container.
    const std::int64_t number = LookupNumber(entity, prop);  // refuses an incomplete look-up first
    item->ControlClass = kCtlEditBut;
    auto* edit = new TDBEditEh(&container, ObjectNameOf(prop));
    edit->SetButtonVisible(true);
    edit->SetTag(number);
    edit->OnEditButtonClick = [this](TDBEditEh& e) { EditButtonClick(e); };
    // Like matching is used only for dependent look-ups that name a reference field.
    item->UseLike = prop.EditKind == ekDependent && !prop.RefNameField.empty();
    item->Control = edit;
    PlaceControl(container, *edit, width, label);
  } else if (cls == tcDate) {
    item->ControlClass = kCtlDateRange;
    const TInteInfo info;
    auto* from = new TDBDateTimeEditEh(&container, ObjectNameOf(prop));
    auto* to = new TDBDateTimeEditEh(&container, ObjectNameOf(prop) + "To");
    from->SetValue(QDate::currentDate());
    to->SetValue(QDate::currentDate());
    item->Control = from;
    item->ToControl = to;
    // The two date controls are placed separately with their own labels, so a range may wrap
    // across rows; both start at today's date.
    PlaceControl(container, *from, width, info.RangeFrom + label);
    PlaceControl(container, *to, width, info.RangeTo + label);
  } else if (cls == tcBoolean) {
    item->ControlClass = kCtlCheck;
    auto* check = new QCheckBox(ui::ToQ(item->Caption), &container);
    check->setObjectName(ui::ToQ(ObjectNameOf(prop)));
    check->setChecked(false);
    item->Control = check;
    // The check box shows its caption itself, so no label is placed above it.
    PlaceControl(container, *check, width, "");
  } else {
    // Every other class gets a line edit; number and text differ only in ControlClass.
    item->ControlClass = cls == tcNumber ? kCtlNumber : kCtlEdit;
    auto* edit = new QLineEdit(&container);
    edit->setObjectName(ui::ToQ(ObjectNameOf(prop)));
    item->Control = edit;
    PlaceControl(container, *edit, width, label);
  }
  ConditionItems.push_back(std::move(item));
}

}  // namespace sw
