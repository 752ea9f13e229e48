/*
 * Builds a condition in the notation from combo boxes and buttons, adding each piece to the end of
 * a free-text box that the user may also edit directly. Before saving or accepting, the text is
 * run through ExplainNotation, and a fault is shown to the user instead. Saved conditions are read
 * and written through a TSysMasterDetail that the dialog owns, keyed by the class ID. LoadSaved
 * refills the list after each store or removal, and choosing an entry copies its text and name
 * into the edit boxes. The property combo shows a cleaned display caption but carries the raw
 * caption as item data, which FillValues and AddClause use.
 */
#include "WhereDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "WhereNotation.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/Text.h"
#include "sw/data/SavedConditions.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/forms/UBaseAA.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/QtText.h"

namespace sw::clientkit {

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(ui::ToQ(caption), parent);
  button->setObjectName(name);
  return button;
}

// The part of a pick-list entry ("code-name") that the notation writes: the name of an enumeration (the
// entity's translation knows it), the code of a look-up.
std::string PickValue(const TSysPropDesc& prop, const std::string& entry) {
  // Only the first dash splits: an enumeration keeps what follows it, a look-up keeps what
  // precedes it, and an entry with no dash is used whole.
  const std::size_t dash = entry.find('-');
  if (dash == std::string::npos) return entry;
  return prop.EditKind == ekEnum ? entry.substr(dash + 1) : entry.substr(0, dash);
}

}  // namespace

WhereDialog::WhereDialog(TSysClassEntity& entity, const std::string& condition, QWidget* parent)
    : QDialog(parent), entity_(entity), saved_(std::make_unique<TSysMasterDetail>(kSearchMasterID)) {
  setObjectName("dlgWhere");
  setWindowTitle(ui::ToQ("查询条件 - " + entity.ClassDesc().Rec().ClassCaption));
  savedList_ = new QComboBox(this);
  savedList_->setObjectName("cmbSaved");
  property_ = new QComboBox(this);
  property_->setObjectName("cmbProperty");
  const TSysClassDesc& desc = entity.ClassDesc();
  for (int i = 0; i < desc.PropCount(); ++i) {
    const TSysPropDesc* prop = desc.PropByIndex(i);
    // Only properties marked for conditions that also have a field name are offered. The item data
    // is the raw Caption, the form written between square brackets in the notation.
    if (prop == nullptr || prop->InCondition == 0 || prop->FieldName.empty()) continue;
    property_->addItem(ui::ToQ(TfrmBaseAA::CleanCaption(prop->DispCaption())), ui::ToQ(prop->Caption));
  }
  operator_ = new QComboBox(this);
  operator_->setObjectName("cmbOperator");
  for (const std::string& op : NotationOperators()) operator_->addItem(ui::ToQ(op));
  value_ = new QComboBox(this);
  value_->setObjectName("cmbValue");
  value_->setEditable(true);
  join_ = new QComboBox(this);
  join_->setObjectName("cmbJoin");
  join_->addItem(ui::ToQ(kJoinAnd));
  join_->addItem(ui::ToQ(kJoinOr));
  condition_ = new QPlainTextEdit(this);
  condition_->setObjectName("edtCondition");
  condition_->setPlainText(ui::ToQ(condition));
  name_ = new QLineEdit(this);
  name_->setObjectName("edtName");

  auto* add = Button("btnAdd", "添加", this);
  auto* open = Button("btnOpen", "(", this);
  auto* close = Button("btnClose", ")", this);
  auto* save = Button("btnSave", "保存", this);
  auto* remove = Button("btnDelete", "删除", this);
  auto* ok = Button("btnOK", "确定", this);
  ok->setDefault(true);
  auto* cancel = Button("btnCancel", "取消", this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(ui::ToQ("保存的条件："), this), 0, 0);
  grid->addWidget(savedList_, 0, 1, 1, 3);
  grid->addWidget(remove, 0, 4);
  grid->addWidget(join_, 1, 0);
  grid->addWidget(property_, 1, 1);
  grid->addWidget(operator_, 1, 2);
  grid->addWidget(value_, 1, 3);
  grid->addWidget(add, 1, 4);
  auto* brackets = new QHBoxLayout;
  brackets->addWidget(open);
  brackets->addWidget(close);
  brackets->addStretch();
  auto* naming = new QHBoxLayout;
  naming->addWidget(new QLabel(ui::ToQ("条件名称："), this));
  naming->addWidget(name_);
  naming->addWidget(save);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(brackets);
  layout->addWidget(condition_);
  layout->addLayout(naming);
  layout->addLayout(buttons);

  // The connections are made after the combos are filled, so the signals from the initial filling
  // have no effect. The first property's values and the saved list are therefore loaded explicitly
  // at the end of the constructor.
  connect(property_, &QComboBox::currentIndexChanged, this, [this] { FillValues(); });
  connect(savedList_, &QComboBox::currentIndexChanged, this, [this] { ChooseSaved(); });
  connect(add, &QPushButton::clicked, this, [this] { AddClause(); });
  connect(open, &QPushButton::clicked, this, [this] { Append("(", true); });
  connect(close, &QPushButton::clicked, this, [this] { Append(")", false); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  FillValues();
  LoadSaved("");
}

WhereDialog::~WhereDialog() = default;

std::string WhereDialog::Condition() const {
  return Trim(ui::FromQ(condition_->toPlainText()));
}

void WhereDialog::FillValues() {
  value_->clear();
  // FindProp takes the caption in square brackets, as the notation writes it. With no property
  // chosen the data is empty, no property is found, and the value list stays empty.
  TSysPropDesc* prop = entity_.FindProp("[" + ui::FromQ(property_->currentData().toString()) + "]");
  if (prop == nullptr) return;
  std::vector<std::string> entries;
  try {
    entity_.GetPickList(*prop, entries, nullptr);
  } catch (const std::exception&) {
    // A look-up that cannot be read leaves the value to be typed.
    entries.clear();
  }
  for (const std::string& entry : entries) value_->addItem(ui::ToQ(PickValue(*prop, entry)));
  // No entry is preselected, so the editable value starts empty instead of showing the first pick.
  value_->setCurrentIndex(-1);
}

void WhereDialog::LoadSaved(const std::string& select) {
  // Signals are blocked during the refill, so clearing and re-adding entries does not call
  // ChooseSaved and overwrite the condition being edited.
  QSignalBlocker block(savedList_);
  savedList_->clear();
  // Index 0 is this blank entry, which ChooseSaved and Remove ignore.
  savedList_->addItem(QString());  // no saved condition chosen
  try {
    for (const std::string& name : SavedConditionNames(*saved_, entity_.ClassDesc().ClassID()))
      savedList_->addItem(ui::ToQ(name));
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
  }
  // findText gives -1 when the name is absent (for example an empty `select`), and max turns that
  // into the blank entry at index 0.
  savedList_->setCurrentIndex(std::max(0, savedList_->findText(ui::ToQ(select), Qt::MatchExactly)));
}

void WhereDialog::ChooseSaved() {
  const std::string name = ui::FromQ(savedList_->currentText());
  // Choosing the blank entry leaves the condition text as it is.
  if (name.empty()) return;
  try {
    if (auto text = ReadSavedCondition(*saved_, entity_.ClassDesc().ClassID(), name)) {
      condition_->setPlainText(ui::ToQ(*text));
      name_->setText(ui::ToQ(name));
    }
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
  }
}

void WhereDialog::Append(const std::string& piece, bool join) {
  std::string text = Condition();
  // Example with join 并且: "[a] = '1'" plus "[b] > '2'" becomes "[a] = '1' 并且 [b] > '2'", and a
  // following ")" is attached with no space. Right after "(", neither a connective nor a space is
  // inserted, so the next clause gives "([b] > '2'".
  const bool afterOpen = !text.empty() && text.back() == '(';
  if (join && !text.empty() && !afterOpen) text += " " + ui::FromQ(join_->currentText());
  if (!text.empty() && !afterOpen && piece != ")") text += " ";
  condition_->setPlainText(ui::ToQ(text + piece));
}

void WhereDialog::AddClause() {
  // Nothing is added while no property is chosen.
  if (property_->currentIndex() < 0) return;
  const std::string op = ui::FromQ(operator_->currentText());
  // ClauseNotation quotes the value whatever the property's type, and drops the value for 为空 and
  // 不为空.
  Append(ClauseNotation(ui::FromQ(property_->currentData().toString()), op,
                        Trim(ui::FromQ(value_->currentText()))),
         true);
}

bool WhereDialog::Check() const {
  try {
    // The explained text is discarded; only whether the call raises matters.
    ExplainNotation(entity_.ClassDesc(), Condition());
    return true;
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
    return false;
  }
}

void WhereDialog::Save() {
  const std::string name = Trim(ui::FromQ(name_->text()));
  // An empty condition is refused before it is checked, so a blank text is never passed to
  // StoreSavedCondition.
  if (Condition().empty()) {
    UApp().ShowError("没有可以保存的条件。");
    return;
  }
  if (!Check()) return;
  try {
    StoreSavedCondition(*saved_, entity_.ClassDesc().ClassID(), name, Condition(), GetCurUserCode());
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
    return;
  }
  // Reloading selects the stored name; the signal blocker keeps that selection from reading the
  // condition back in.
  LoadSaved(name);
}

void WhereDialog::Remove() {
  const std::string name = ui::FromQ(savedList_->currentText());
  // Nothing happens when the blank entry is chosen or when the user declines the confirmation.
  if (name.empty() || !UApp().Confirm("确定要删除条件“" + name + "”吗？")) return;
  try {
    RemoveSavedCondition(*saved_, entity_.ClassDesc().ClassID(), name);
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
  }
  // The list is reloaded even after a failed removal and ends on the blank entry; the condition
  // text is kept.
  LoadSaved("");
}

void WhereDialog::Confirm() {
  // A faulty condition leaves the dialog open after the message.
  if (Check()) accept();
}

}  // namespace sw::clientkit
