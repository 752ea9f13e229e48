/*
 * Implements a modal pick dialog that lists records of one entity class and returns a field of the
 * chosen record. A caller fills the lookup state through ShowForProp, where the class comes from a
 * property description, or through ShowForLookup, where class and value property are given as
 * numbers. Run then shows the dialog, and FormShow builds a TSysClassEntity for the class, binds
 * it to the grid through DSTmp and fills the grid columns and the item combo. Searches join the
 * caller's LookupWhere with the condition typed in the top row. OK copies the ValueProp field of
 * the current record into ResultText, and Cancel clears it; the caller's strings are written only
 * after Run returns true.
 */
#include "sw/dialogs/UEditButProp.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sw/common/CommonUnits.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/data/sysBaseBL.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/QtText.h"
#include "sw/ui/StatusBar.h"

namespace sw {

namespace {

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);  // owned by the parent
  b->setObjectName(name);
  return b;
}

}  // namespace

TFrmEditButProp::TFrmEditButProp(TApplication* owner) : TfrmBase(owner) {
  setObjectName("FrmEditButProp");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* body = new QWidget(this);  // the central widget; the form owns it
  setCentralWidget(body);
  auto* layout = new QVBoxLayout(body);

  GroupBox1 = new QGroupBox(QString::fromUtf8("查询条件"), body);
  GroupBox1->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(GroupBox1);
  const char* labels[] = {"项目  ", "运算符    ", "查询值    "};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(QString::fromUtf8(labels[i]), GroupBox1);
    label->setObjectName(QString("Label%1").arg(i + 1));
    grid->addWidget(label, 0, i);
  }
  Cmbxm = new QComboBox(GroupBox1);
  Cmbxm->setObjectName("Cmbxm");
  // Editable, so the item can be typed as well as picked; BuildLookupWhere uses whatever text
  // stands here, whether or not it names an offered property.
  Cmbxm->setEditable(true);
  Cmbfh = new QComboBox(GroupBox1);
  Cmbfh->setObjectName("Cmbfh");
  // The last operator, kContainsOperator, is the only one BuildLookupWhere turns into a like
  // pattern, and CmbfhChange checks it against the chosen property's data type.
  for (const char* op : {"=", "<>", ">", "<", "<=", ">=", kContainsOperator})
    Cmbfh->addItem(QString::fromUtf8(op));
  EdtValue = new QLineEdit(GroupBox1);
  EdtValue->setObjectName("EdtValue");
  grid->addWidget(Cmbxm, 1, 0);
  grid->addWidget(Cmbfh, 1, 1);
  grid->addWidget(EdtValue, 1, 2);
  layout->addWidget(GroupBox1);

  DSTmp = new TDBDataSource(this, "DSTmp");
  dgrdsearch = new TDBGridEh(body, "dgrdsearch");
  dgrdsearch->SetDataSource(DSTmp);
  dgrdsearch->Options().ReadOnly = true;
  dgrdsearch->Options().FooterRowCount = 1;
  dgrdsearch->ApplyOptions();
  layout->addWidget(dgrdsearch);

  auto* buttons = new QHBoxLayout();
  layout->addLayout(buttons);  // the layout owns the row
  BtbnAll = NewButton(body, "BtbnAll", "全部(&A)");
  Btbnsearch = NewButton(body, "Btbnsearch", "查询(&S)");
  BtbnOk = NewButton(body, "BtbnOk", "确认(&O)");
  BtbnCancel = NewButton(body, "BtbnCancel", "取消(&C)");
  for (QPushButton* b : {BtbnAll, Btbnsearch, BtbnOk, BtbnCancel}) buttons->addWidget(b);

  StatusBar = new TStatusBar(this, "StatusBar");
  StatusBar->AddPanel(60, "记录数：");
  StatusBar->AddPanel(80, "0");
  setStatusBar(StatusBar);

  // Wraps a member handler in a try/catch, so an exception thrown while handling a signal goes to
  // TApplication::HandleException instead of leaving the Qt slot.
  auto guarded = [this](void (TFrmEditButProp::*handler)()) {
    return [this, handler] {
      try {
        (this->*handler)();
      } catch (...) {
        TApplication::HandleException();
      }
    };
  };
  connect(BtbnAll, &QPushButton::clicked, this, guarded(&TFrmEditButProp::BtbnAllClick));
  connect(Btbnsearch, &QPushButton::clicked, this, guarded(&TFrmEditButProp::BtbnsearchClick));
  connect(BtbnOk, &QPushButton::clicked, this, guarded(&TFrmEditButProp::BtbnOkClick));
  connect(BtbnCancel, &QPushButton::clicked, this, guarded(&TFrmEditButProp::BtbnCancelClick));
  connect(dgrdsearch, &QAbstractItemView::doubleClicked, this, guarded(&TFrmEditButProp::BtbnOkClick));
  connect(Cmbfh, &QComboBox::currentTextChanged, this, guarded(&TFrmEditButProp::CmbfhChange));
  connect(Cmbxm, &QComboBox::currentTextChanged, this, guarded(&TFrmEditButProp::CmbxmChange));
  // The dialog cannot be resized.
  resize(520, 360);
  setFixedSize(size());
}

TFrmEditButProp::~TFrmEditButProp() {
  // The grid and the data source go after the entity (they are children of the form): let go of it first.
  DSTmp->SetDataSet(nullptr);
}

// Returns false only when ShowModal throws; ShowForProp and ShowForLookup then leave their output
// strings as the caller passed them.
bool TFrmEditButProp::Run() {
  try {
    ShowModal();
    return true;
  } catch (...) {
    return false;  // the caller's results stay as they stood
  }
}

// Property mode stores only the property here; FormShow later derives the lookup class with
// LookupClassOf and the value property from RefMode, so prop must stay alive while the dialog
// runs.
void TFrmEditButProp::ShowForProp(TSysPropDesc& prop, const std::string& where,
                                  const std::string& columnFilter, int editKind, std::string& resultText,
                                  std::string& resultText2) {
  ByNumber = false;
  SourceProp = &prop;
  LookupWhere = where;
  ColumnFilter = columnFilter;
  LookupKind = editKind;
  if (!Run()) return;
  resultText = ResultText;
  resultText2 = ResultText2;
}

// Number mode uses class and value property as given, and with SourceProp null, Search passes no
// RefKeyField on to the entity.
void TFrmEditButProp::ShowForLookup(std::int32_t classId, std::int32_t propId, const std::string& where,
                                    const std::string& columnFilter, int editKind, std::string& resultText2,
                                    std::string& resultText) {
  ByNumber = true;
  SourceProp = nullptr;
  LookupClass = classId;
  ValueProp = propId;
  LookupWhere = where;
  ColumnFilter = columnFilter;
  LookupKind = editKind;
  if (!Run()) return;
  resultText2 = ResultText2;
  resultText = ResultText;
}

// For any editKind other than 4, RefId is the lookup class itself. For 4, RefId is the PropId of a
// sibling property whose own RefId is the class: RefId 7 and a sibling with PropId 7 and RefId 120
// give 120. A null ClassDesc or no matching sibling throws an Error naming the caption and the
// RefId.
std::int32_t TFrmEditButProp::LookupClassOf(const TSysPropDesc& prop, int editKind) {
  if (editKind != 4) return prop.RefId;
  // The controlling property: the property of the same class numbered by RefId.
  if (prop.ClassDesc != nullptr)
    for (const auto& p : prop.ClassDesc->Props())
      if (p->PropId == prop.RefId) return p->RefId;
  throw Error(Format(kNoControllingProp, {Variant(prop.Caption), Variant(prop.RefId)}));
}

void TFrmEditButProp::FormShow() {
  TfrmBase::FormShow();
  setWindowTitle(ui::ToQ(InteInfo().SelectData));
  try {
    if (!ByNumber && SourceProp != nullptr) {
      LookupClass = LookupClassOf(*SourceProp, LookupKind);
      ValueProp = SourceProp->RefMode;
    }
    // The source is detached before the assignment below destroys the previous entity, which DSTmp
    // would otherwise still point at.
    DSTmp->SetDataSet(nullptr);
    LookupEntity = std::make_unique<TSysClassEntity>(LookupClass);
    LookupEntity->Init(0);
    LookupEntity->AutoSave = false;
    DSTmp->SetDataSet(LookupEntity.get());
    BuildColumns();
    Cmbxm->setCurrentIndex(Cmbxm->count() > 0 ? 0 : -1);
    Cmbfh->setCurrentIndex(0);
    // Clearing both results here keeps values from an earlier showing from reaching the caller
    // when the dialog closes without OK.
    ResultText.clear();
    ResultText2.clear();
  } catch (const std::exception& e) {
    // Nothing to choose from: say why and leave.
    UApp().ShowError(e.what());
    close();
  }
}

void TFrmEditButProp::BuildColumns() {
  const QSignalBlocker block(Cmbxm);
  dgrdsearch->ClearColumns();
  Cmbxm->clear();
  const TSysClassDesc& desc = LookupEntity->ClassDesc();
  const int charWidth = QFontMetrics(dgrdsearch->font()).horizontalAdvance(QLatin1Char('H'));
  for (int i = 0; i < desc.PropCount(); ++i) {
    TSysPropDesc* p = desc.PropByIndex(i);
    if (p == nullptr || p->InLookupList == 0) continue;
    // A non-empty ColumnFilter keeps a property only if its FieldName occurs anywhere in the
    // filter text, a plain substring test.
    if (!ColumnFilter.empty() && ColumnFilter.find(p->FieldName) == std::string::npos) continue;
    TColumnEh& column = dgrdsearch->AddColumn(p->FieldName, p->DispCaption());
    column.Title.TitleButton = true;
    // DispWidth counts characters scaled by the width of 'H' in the grid font: 10 characters at 8
    // pixels give 80 pixels.
    if (p->DispWidth != 0) column.Width = p->DispWidth * charWidth;
    if (p->DataType == 22) {
      column.Checkboxes = true;
      column.KeyList = {"1", "0"};
    }
    Cmbxm->addItem(ui::ToQ(p->Caption));
  }
  dgrdsearch->ColumnsChanged();
}

// Returns an empty string unless item, operator and value are all non-empty; item and operator are
// trimmed, the value is not. Item Name, operator = and value Li give [Name]= followed by QuotedStr
// of Li, while the contains operator gives [Name] like followed by QuotedStr of %Li% and a
// trailing space.
std::string TFrmEditButProp::BuildLookupWhere() const {
  const std::string item = Trim(ui::FromQ(Cmbxm->currentText()));
  const std::string op = Trim(ui::FromQ(Cmbfh->currentText()));
  const std::string value = ui::FromQ(EdtValue->text());
  if (item.empty() || op.empty() || value.empty()) return {};
  if (op == kContainsOperator) return "[" + item + "] like " + QuotedStr("%" + value + "%") + " ";
  return "[" + item + "]" + op + QuotedStr(value);
}

void TFrmEditButProp::Search(const std::string& condition) {
  // Only property mode passes the source property's RefKeyField on to the search; number mode
  // passes an empty string.
  const std::string passThrough = !ByNumber && SourceProp != nullptr ? SourceProp->RefKeyField : "";
  LookupEntity->SearchWhere(condition, passThrough, 0, 1);
  ShowCount();
}

void TFrmEditButProp::ShowCount() {
  StatusBar->SetPanelText(
      1, LookupEntity && LookupEntity->Active() ? IntToStr(LookupEntity->RecordCount()) : "");
}

void TFrmEditButProp::BtbnsearchClick() {
  if (!LookupEntity) return;
  const std::string own = BuildLookupWhere();
  std::string condition = LookupWhere;
  // Both conditions are joined with and, otherwise whichever is non-empty is used: LookupWhere
  // Enabled=1 with the row's [Name]='Li' gives Enabled=1 and [Name]='Li'.
  if (!condition.empty() && !own.empty())
    condition += " and " + own;
  else if (condition.empty())
    condition = own;
  Search(condition);
}

void TFrmEditButProp::BtbnAllClick() {
  if (LookupEntity) Search(LookupWhere);
}

void TFrmEditButProp::BtbnOkClick() {
  // With no active entity or no records, ResultText keeps the empty value FormShow gave it, and
  // the dialog still closes.
  if (LookupEntity && LookupEntity->Active() && !LookupEntity->IsEmpty()) {
    const TSysPropDesc* p = LookupEntity->ClassDesc().Prop(ValueProp);
    if (p != nullptr)
      if (const TField* f = LookupEntity->FindField(p->FieldName)) ResultText = f->AsString();
  }
  close();
}

// The results are cleared so the caller receives empty strings, because Run still returns true
// after this close.
void TFrmEditButProp::BtbnCancelClick() {
  ResultText.clear();
  ResultText2.clear();
  close();
}

void TFrmEditButProp::CmbfhChange() {
  if (Trim(ui::FromQ(Cmbfh->currentText())) != kContainsOperator || !LookupEntity) return;
  // An item that names no offered property is left to the search, which reports what it cannot read.
  const TSysPropDesc* p = LookupEntity->ClassDesc().FindByCaption(Trim(ui::FromQ(Cmbxm->currentText())));
  // Contains is accepted for data types 1 to 10; type 0 or any type above 10, 22 for example,
  // brings the prompt and resets the operator to its first entry.
  if (p == nullptr || (p->DataType != 0 && p->DataType <= 10)) return;
  UApp().ShowPrompt(kContainsTextOnly);
  Cmbfh->setCurrentIndex(0);
}

// Resetting the operator keeps a contains chosen for one item from carrying over to another item
// without CmbfhChange's type check.
void TFrmEditButProp::CmbxmChange() {
  Cmbfh->setCurrentIndex(0);
}

void TFrmEditButProp::closeEvent(QCloseEvent* event) {
  setAttribute(Qt::WA_DeleteOnClose);  // the dialog frees itself
  TfrmBase::closeEvent(event);
}

}  // namespace sw
