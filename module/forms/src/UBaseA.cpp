// The data form's parts and lifetime: the action list, the toolbar, the data sources and menus, the
// entities a screen assigns, closing and destruction.
#include "sw/forms/UBaseA.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <utility>

#include "sw/common/CommonUnits.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/session/NkRight.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Actions.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ImageList.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"
#include "sw/ui/ToolBar.h"

namespace sw {

// The design table of the form's actions, one entry per action: name, category, caption, shortcut
// (empty for none) and tag, with tag 1 only on actConvert and actClose. CreateActions builds the
// actions in this order, and the handler table, the toolbar and the menus find them by name, so a
// renamed entry must be renamed there too. The vector is built once, on the first call.
const std::vector<TActionDesign>& BaseAActions() {
  static const std::vector<TActionDesign> actions = {
      {"actConvert", "File", "数据格式转化", "", 1},
      {"actConvertToExcel", "File", "Excel文件格式", "", 0},
      {"actConvertToText", "File", "文本格式", "", 0},
      {"actConvertToHtml", "File", "HTML格式", "", 0},
      {"actConvertToOther", "File", "其它格式", "", 0},
      {"actConvertToRtf", "File", "rtf格式", "", 0},
      {"actConvertToCvs", "File", "cvs格式", "", 0},
      {"actPreview", "File", "预览", "", 0},
      {"actPrint", "File", "打印", "Ctrl+P", 0},
      {"actAdd", "Operate", "增加", "Ctrl+A", 0},
      {"actEdit", "Operate", "修改", "Ctrl+E", 0},
      {"actDelete", "Operate", "删除", "Ctrl+D", 0},
      {"actSave", "Operate", "保存", "Ctrl+S", 0},
      {"actCancel", "Operate", "取消", "", 0},
      {"actFirst", "Operate", "首条", "Ctrl+F", 0},
      {"actPrior", "Operate", "上条", "F9", 0},
      {"actNext", "Operate", "下条", "F10", 0},
      {"actLast", "Operate", "末条", "Ctrl+L", 0},
      {"actColumn", "Operate", "选择列", "", 0},
      {"actSort", "Operate", "排序", "", 0},
      {"actQuery", "Operate", "条件", "", 0},
      {"actFilt", "Operate", "过滤", "", 0},
      {"actFind", "Operate", "定位", "F3", 0},
      {"actClose", "File", "关闭", "", 1},
      {"actApply", "Assess", "申请", "", 0},
      {"actAssess", "Assess", "审批", "", 0},
      {"actAccount", "Assess", "入账", "F8", 0},
      {"actRefresh", "Operate", "刷新", "F5", 0},
      {"actRptDesign", "Operate", "设计打印格式", "", 0},
      {"actCopy", "Edit", "复制", "Ctrl+C", 0},
      {"actPaste", "Edit", "粘贴", "Ctrl+V", 0},
      {"actCut", "Edit", "剪切", "Ctrl+X", 0},
      {"ActRefer", "Assess", "提交", "", 0},
      {"ActCheck", "Assess", "转审", "", 0},
      {"actPrintSet", "File", "打印设置", "", 0},
      {"ActiReference", "Assess", "参照", "", 0},
      {"ActSelPluInfo", "Assess", "商品信息", "Ctrl+1", 0},
      {"ActSelKcInfo", "Assess", "库存信息", "F4", 0},
  };
  return actions;
}

namespace {

// The handler each action runs (virtual, so a descendant's override runs).
using THandler = void (TfrmBaseA::*)();
// Pairs each action name with the member it runs. Every action of the design table is listed
// except actCopy, actPaste and actCut, which CreateActions wires to the focused control instead.
// The names must match the design table, since CreateActions looks each one up in the action list.
const std::vector<std::pair<const char*, THandler>>& Handlers() {
  static const std::vector<std::pair<const char*, THandler>> handlers = {
      {"actApply", &TfrmBaseA::actApplyExecute},
      {"actAssess", &TfrmBaseA::actAssessExecute},
      {"actAccount", &TfrmBaseA::actAccountExecute},
      {"actConvert", &TfrmBaseA::actConvertExecute},
      {"actConvertToExcel", &TfrmBaseA::actConvertToExcelExecute},
      {"actConvertToText", &TfrmBaseA::actConvertToTextExecute},
      {"actConvertToHtml", &TfrmBaseA::actConvertToHtmlExecute},
      {"actConvertToOther", &TfrmBaseA::actConvertToOtherExecute},
      {"actPreview", &TfrmBaseA::actPreviewExecute},
      {"actPrint", &TfrmBaseA::actPrintExecute},
      {"actClose", &TfrmBaseA::actCloseExecute},
      {"actAdd", &TfrmBaseA::actAddExecute},
      {"actEdit", &TfrmBaseA::actEditExecute},
      {"actDelete", &TfrmBaseA::actDeleteExecute},
      {"actSave", &TfrmBaseA::actSaveExecute},
      {"actCancel", &TfrmBaseA::actCancelExecute},
      {"actFirst", &TfrmBaseA::actFirstExecute},
      {"actPrior", &TfrmBaseA::actPriorExecute},
      {"actNext", &TfrmBaseA::actNextExecute},
      {"actLast", &TfrmBaseA::actLastExecute},
      {"actColumn", &TfrmBaseA::actColumnExecute},
      {"actSort", &TfrmBaseA::actSortExecute},
      {"actQuery", &TfrmBaseA::actQueryExecute},
      {"actFilt", &TfrmBaseA::actFiltExecute},
      {"actFind", &TfrmBaseA::actFindExecute},
      {"actRefresh", &TfrmBaseA::actRefreshExecute},
      {"actRptDesign", &TfrmBaseA::actRptDesignExecute},
      {"actConvertToRtf", &TfrmBaseA::actConvertToRtfExecute},
      {"actConvertToCvs", &TfrmBaseA::actConvertToCvsExecute},
      {"ActRefer", &TfrmBaseA::ActReferExecute},
      {"ActiReference", &TfrmBaseA::ActiReferenceExecute},
      {"ActCheck", &TfrmBaseA::ActCheckExecute},
      {"actPrintSet", &TfrmBaseA::actPrintSetExecute},
      {"ActSelKcInfo", &TfrmBaseA::ActSelKcInfoExecute},
      {"ActSelPluInfo", &TfrmBaseA::ActSelPluInfoExecute},
  };
  return handlers;
}

// The clipboard actions act on the focused control through its own slot.
void InvokeOnFocus(const char* slot) {
  // When nothing has the focus, nothing happens. A focused widget without the named slot makes
  // invokeMethod return false, and the action does nothing.
  if (QWidget* focus = QApplication::focusWidget())
    QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
}

}  // namespace

// Marks as required each listed field name that the entity's class description knows. Names it
// does not know are skipped.
void TPropRequiredRule::Apply(TSysClassEntity& entity) const {
  for (const std::string& name : SplitNames(Trim(PropNames)))
    if (TSysPropDesc* prop = entity.ClassDesc().FindByFieldName(name)) prop->Required = 1;
}

// The actions are created before the pop-up menu and the toolbar, because both look actions up by
// name. EntityClass is the factory NewEntity calls, so a descendant can replace it before the
// table IDs are set.
TfrmBaseA::TfrmBaseA(TApplication* owner) : TfrmBase(owner) {
  setObjectName("frmBaseA");
  setWindowTitle("frmBaseA");
  SetTag(1);
  resize(734, 388);
  EntityClass = [](std::int32_t classId) { return std::make_unique<TSysMasterDetail>(classId); };

  aclBase = new TActionList(this, "aclBase");  // children of the form
  imlBase = new TImageList(this, "imlBase");
  aclBase->SetImages(imlBase);
  DSMaster = new TDBDataSource(this, "DSMaster");
  DSList = new TDBDataSource(this, "DSList");
  // Data changes and scrolls reach DSMasterDataChange with a null field. Only a record change
  // passes the field that changed.
  connect(DSMaster, &TDBDataSource::DataChanged, this, [this] { DSMasterDataChange(nullptr); });
  connect(DSMaster, &TDBDataSource::Scrolled, this, [this] { DSMasterDataChange(nullptr); });
  connect(DSMaster, &TDBDataSource::RecordChanged, this,
          [this](TField* field) { DSMasterDataChange(field); });
  PopMPrint = new TPopupMenu(this, "PopMPrint");
  PopMPrev = new TPopupMenu(this, "PopMPrev");
  popMain = new TPopupMenu(this, "popMain");
  CreateActions();
  popMain->AddItem("PopMPrintSet", &Action("actPrintSet"));
  popMain->Attach(this);
  CreateToolBar();

  // Creation: every step that fails leaves the form with what was set so far.
  try {
    // When the organisation account level option is nonzero, DepCode becomes required on every
    // master entity SetTableMasterID creates later. Otherwise the rule names nothing.
    PropRequiredRule = std::make_unique<TPropRequiredRule>();
    PropRequiredRule->PropNames = GetOptionOrgAccLevel() != 0 ? "DepCode" : "";
    // The navigation actions and the action status follow the master data source from the start.
    uSetNavigator(DSMaster);
    UserId = IntToStr(GetCurUserID());
    OrgCode = GetCurOrgCode();
    DepID = GetCurDepCode();
  } catch (...) {
  }
}

// FormDestroy guards itself with destroyed_, so a second call does nothing.
TfrmBaseA::~TfrmBaseA() {
  FormDestroy();
}

void TfrmBaseA::CreateActions() {
  for (const TActionDesign& d : BaseAActions()) {
    auto* action = new TAction(*aclBase, d.Name, d.Category, d.Caption);  // owned by the list
    action->SetTag(d.Tag);
    action->SetShortCut(d.ShortCut);
  }
  Action("actRptDesign").setVisible(false);
  for (const auto& [name, handler] : Handlers())
    Action(name).OnExecute = [this, h = handler](TAction&) { (this->*h)(); };
  Action("actCopy").OnExecute = [](TAction&) { InvokeOnFocus("copy"); };
  Action("actPaste").OnExecute = [](TAction&) { InvokeOnFocus("paste"); };
  Action("actCut").OnExecute = [](TAction&) { InvokeOnFocus("cut"); };
}

void TfrmBaseA::CreateToolBar() {
  tlbBase = new TToolBar(this, "tlbBase");  // put into the form's tool bar area, which owns it
  tlbBase->setMinimumHeight(35);
  tlbBase->SetButtonSize(43, 35);
  tlbBase->SetShowCaptions(true);
  tlbBase->SetImages(imlBase);
  addToolBar(tlbBase);
  // The buttons show their actions, so enabling or hiding an action also changes its button.
  // tbtnFirst is hidden, but actFirst still runs from its Ctrl+F shortcut.
  tlbBase->AddButton("tbtnClose", &Action("actClose"));
  tlbBase->AddSeparator("tbtnBAdd");
  tlbBase->AddButton("tbtnadd", &Action("actAdd"));
  tlbBase->AddButton("tbtnedit", &Action("actEdit"));
  tlbBase->AddButton("tbtndele", &Action("actDelete"));
  tlbBase->AddSeparator("tbtnBSave", false);
  tlbBase->AddButton("tbtnsave", &Action("actSave"));
  tlbBase->AddButton("tbtncanc", &Action("actCancel"));
  tlbBase->AddSeparator("tbtnBPrint", false);
  // Print and preview open the pop-up menus created in the constructor, which is why those menus
  // must exist before CreateToolBar runs.
  tlbBase->AddButton("tbtnPrint", &Action("actPrint"), TToolButtonStyle::tbsDropDown)
      .SetDropDownMenu(PopMPrint);
  tlbBase->AddButton("tbtnPreview", &Action("actPreview"), TToolButtonStyle::tbsDropDown)
      .SetDropDownMenu(PopMPrev);
  tlbBase->AddSeparator("tbtnBRefresh");
  tlbBase->AddButton("tbtnRefresh", &Action("actRefresh"));
  tlbBase->AddSeparator("tbtnBFirst");
  tlbBase->AddButton("tbtnFirst", &Action("actFirst")).SetShown(false);
  tlbBase->AddButton("tbtnPrior", &Action("actPrior"));
  tlbBase->AddButton("tbtnNext", &Action("actNext"));
  tlbBase->AddButton("tbtnLast", &Action("actLast"));
  tlbBase->AddSeparator("tbtnBClose", false);
}

// Every lookup by name goes through the action list that owns the actions.
TAction& TfrmBaseA::Action(const std::string& name) const {
  return aclBase->ByName(name);
}

void TfrmBaseA::Sethelpid(int id) {
  // The value is also stored as the form's dynamic "HelpContext" property, which is where a reader
  // of Qt properties finds it.
  helpid_ = id;
  setProperty("HelpContext", id);
}

void TfrmBaseA::Setfrmcaption(const std::string& caption) {
  frmcaption_ = caption;
  setWindowTitle(ui::ToQ(caption));
}

// ---- Entities ----

std::unique_ptr<TSysMasterDetail> TfrmBaseA::NewEntity(std::int32_t classId) {
  // Each entity comes from EntityClass, is initialised for the form's language, and has AutoSave
  // switched off.
  auto entity = EntityClass(classId);
  entity->Init(LanguageType);
  entity->AutoSave = false;
  return entity;
}

void TfrmBaseA::LinkListKeys() {
  // Keys are linked only when the list entity exists and both keys are set. Because SetMasterKey,
  // SetDetailKey, SetTableMasterID and SetTableListID all call this, whichever of them runs last
  // makes the link.
  if (listEntity_ == nullptr || masterKey_.empty() || detailKey_.empty()) return;
  listEntity_->MasterKeyFields = masterKey_;
  listEntity_->DetailKeyFields = detailKey_;
}

void TfrmBaseA::SetTableMasterID(std::int32_t id) {
  tableMasterId_ = id;
  // The ID is stored even when negative, but a negative ID keeps the current master entity.
  if (id < 0) return;
  if (masterEntity_) {
    masterEntity_->AfterScroll = nullptr;
    // The old entity's AfterScroll is cleared first, so it no longer calls back into the form. The
    // entity is then kept alive in retired_ until FormDestroy.
    retired_.push_back(std::move(masterEntity_));  // details may still name it; freed with the form
  }
  masterEntity_ = NewEntity(id);
  if (PropRequiredRule) PropRequiredRule->Apply(*masterEntity_);
  DSMaster->SetDataSet(masterEntity_.get());
  // The entity's own AfterScroll is kept, and MasterAfterScroll calls it before doing the form's
  // work.
  savedAfterScroll_ = masterEntity_->AfterScroll;
  masterEntity_->AfterScroll = [this](TClientDataSet& ds) { MasterAfterScroll(ds); };
  LinkListKeys();
  // The list entity is attached as detail "1". Then each detail registered through DoAddCDSToList
  // is attached under its name, including details added before any master existed.
  if (listEntity_) masterEntity_->AddDetail("1", listEntity_.get());
  for (std::size_t i = 0; i < detailList_.size(); ++i)
    masterEntity_->AddDetail(detailNames_[i], detailList_[i].get());
}

void TfrmBaseA::SetTableListID(std::int32_t id) {
  tableListId_ = id;
  // Only -1 keeps the current list entity; any other value builds a new one.
  if (id == -1) return;
  if (listEntity_) retired_.push_back(std::move(listEntity_));  // its master may still name it
  listEntity_ = NewEntity(id);
  DSList->SetDataSet(listEntity_.get());
  if (masterEntity_) masterEntity_->AddDetail("1", listEntity_.get());
  LinkListKeys();
}

void TfrmBaseA::SetMasterKey(const std::string& key) {
  masterKey_ = key;
  if (masterEntity_) LinkListKeys();
}

void TfrmBaseA::SetDetailKey(const std::string& key) {
  detailKey_ = key;
  if (masterEntity_) LinkListKeys();
}

// The duplicate check comes first, so a duplicate name warns even with a negative class ID. A
// negative ID alone returns false without a message. A failure while creating or attaching the
// entity also returns false and registers nothing.
bool TfrmBaseA::DoAddCDSToList(std::int32_t classId, const std::string& masterKeys,
                               const std::string& detailKeys, const std::string& name) {
  for (const std::string& n : detailNames_) {
    if (n == name) {
      UApp().ShowWarning(name + kDetailExists);
      return false;
    }
  }
  if (classId < 0) return false;
  try {
    auto entity = NewEntity(classId);
    if (masterEntity_) masterEntity_->AddDetail(name, entity.get());
    if (!masterKeys.empty() && !detailKeys.empty()) {
      entity->MasterKeyFields = masterKeys;
      entity->DetailKeyFields = detailKeys;
    }
    detailList_.push_back(std::move(entity));
    detailNames_.push_back(name);
    return true;
  } catch (...) {
    return false;
  }
}

// Linear search by name. Returns the first match, or nullptr when no detail has that name.
TSysMasterDetail* TfrmBaseA::GetCDSList(const std::string& name) const {
  for (std::size_t i = 0; i < detailNames_.size(); ++i)
    if (detailNames_[i] == name) return detailList_[i].get();
  return nullptr;
}

void TfrmBaseA::uSetNavigator(TDBDataSource* source) {
  // This disconnect drops every connection from the old source's Scrolled signal to this form, not
  // only the one made below.
  if (navigator_ != nullptr) disconnect(navigator_, &TDBDataSource::Scrolled, this, nullptr);
  navigator_ = source;
  // The navigation actions follow the navigator's record, as data-set actions do (for the master entity its
  // after-scroll handler does the same).
  if (navigator_ != nullptr)
    connect(navigator_, &TDBDataSource::Scrolled, this, [this] {
      const TClientDataSet* ds = navigator_->DataSet();
      // No status update happens while the data set is being edited or inserted, so the buttons
      // the operate state set during editing stay as they are.
      if (ds != nullptr && ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert)
        SetActionStatus();
    });
}

// The saved handler runs first. Only with IsAutoSearch on are the list (between the Before and
// After hooks, with its index definitions updated) and then each registered detail refreshed from
// the new master record.
void TfrmBaseA::MasterAfterScroll(TClientDataSet& dataSet) {
  if (savedAfterScroll_) savedAfterScroll_(dataSet);
  if (IsAutoSearch) {
    if (listEntity_) {
      BeforeDetailRefresh();
      listEntity_->UpdateIndexDefs();
      listEntity_->RefreshFromMaster();
      AfterDetailRefresh();
    }
    for (const auto& detail : detailList_) detail->RefreshFromMaster();
  }
  if (dataSet.State() != TDataSetState::dsEdit && dataSet.State() != TDataSetState::dsInsert)
    SetActionStatus();
}

void TfrmBaseA::SetOperateStat(TOperateStat value) {
  // Each operate state change re-evaluates the action status at once.
  operateStat_ = value;
  SetActionStatus();
}

// ---- Action handlers with behaviour of their own ----

void TfrmBaseA::actCloseExecute() {
  // close() goes through closeEvent, so the unsaved-edit question still applies.
  close();
}
void TfrmBaseA::actAddExecute() {
  // Add and edit only switch the operate state here. Descendants do the record work and then call
  // these.
  SetOperateStat(msAdd);
}
void TfrmBaseA::actEditExecute() {
  SetOperateStat(msEdit);
}
void TfrmBaseA::actSaveExecute() {
  // Save, cancel and refresh all return the form to msQuery.
  SetOperateStat(msQuery);
}
void TfrmBaseA::actCancelExecute() {
  SetOperateStat(msQuery);
}
void TfrmBaseA::actRefreshExecute() {
  SetOperateStat(msQuery);
}

void TfrmBaseA::actFirstExecute() {
  // Does nothing when there is no navigator or its data set is not open. The same holds for prior,
  // next and last.
  if (TClientDataSet* ds = navigator_ ? navigator_->OpenDataSet() : nullptr) ds->First();
}
void TfrmBaseA::actPriorExecute() {
  if (TClientDataSet* ds = navigator_ ? navigator_->OpenDataSet() : nullptr) ds->Prior();
}
void TfrmBaseA::actNextExecute() {
  if (TClientDataSet* ds = navigator_ ? navigator_->OpenDataSet() : nullptr) ds->Next();
}
void TfrmBaseA::actLastExecute() {
  if (TClientDataSet* ds = navigator_ ? navigator_->OpenDataSet() : nullptr) ds->Last();
}

// ---- Closing and destruction ----

void TfrmBaseA::FormCloseQuery(bool& canClose) {
  canClose = true;
  // Closing is always allowed unless the master entity is in edit or insert. In that case the user
  // is asked, with the window title in the question.
  if (masterEntity_ == nullptr) return;
  const TDataSetState state = masterEntity_->State();
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert) return;
  canClose = UApp().Confirm(Format(kCloseQuestion, {Variant(ui::FromQ(windowTitle()))}));
}

void TfrmBaseA::FormClose() {
  // The form is freed once the close is accepted. ShowModal checks through a QPointer that the
  // form still exists after its loop.
  setAttribute(Qt::WA_DeleteOnClose);
}

void TfrmBaseA::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  try {
    FormCloseQuery(canClose);
    if (canClose) FormClose();
  } catch (...) {
    TApplication::HandleException();
    canClose = false;
  }
  if (!canClose) {
    event->ignore();
    return;
  }
  TfrmBase::closeEvent(event);
}

void TfrmBaseA::CloseFromShow() {
  // Descendants call this from within their show. setVisible then closes the form once the window
  // is up.
  closedDuringShow_ = true;
}

void TfrmBaseA::showEvent(QShowEvent* event) {
  // The flag is reset on every show, so a form closed during an earlier show can be shown again.
  closedDuringShow_ = false;
  try {
    TfrmBase::showEvent(event);
  } catch (...) {
    // Whatever stops the show stops the form: the error is shown and the form closes.
    TApplication::HandleException();
    closedDuringShow_ = true;
  }
}

void TfrmBaseA::setVisible(bool visible) {
  TfrmBase::setVisible(visible);
  // A form that closed itself during its show closes once the window is up, before show() returns, so that
  // the window system takes it down again too.
  if (visible && closedDuringShow_ && isVisible()) close();
}

void TfrmBaseA::FormDestroy() {
  // The destroyed_ guard makes this safe to call from both the destructor and elsewhere.
  if (destroyed_) return;
  destroyed_ = true;
  // The after-scroll hooks are cleared first, so closing the master entity cannot call back into a
  // form that is being torn down.
  savedAfterScroll_ = nullptr;
  if (masterEntity_) masterEntity_->AfterScroll = nullptr;
  // Grids and data sources are detached before the entities they display are closed and freed.
  for (TDBGridEh* grid : findChildren<TDBGridEh*>()) grid->SetDataSource(nullptr);
  for (TDBDataSource* source : findChildren<TDBDataSource*>()) source->SetDataSet(nullptr);
  PrnTableList.clear();
  try {
    // Errors while closing are ignored, so the release below always runs.
    if (masterEntity_ && masterEntity_->Active()) masterEntity_->Close();
    if (listEntity_ && listEntity_->Active()) listEntity_->Close();
  } catch (...) {
  }
  PrnFormat.reset();
  listEntity_.reset();
  masterEntity_.reset();
  detailList_.clear();
  // Retired entities are freed last among the entities, after the master and details that may
  // still name them.
  retired_.clear();
  PropRequiredRule.reset();
}

}  // namespace sw
