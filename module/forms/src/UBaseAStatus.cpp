// The data form's show sequence, captions and icons, and the action status that follows the operate state,
// the user's rights and the navigator's record.
#include "sw/common/CommonUnits.h"
#include "sw/core/Error.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/forms/UBaseA.h"
#include "sw/grid/DutyFun.h"
#include "sw/grid/HostIcon.h"
#include "sw/hostvars/HostVars.h"
#include "sw/session/NkRight.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/ImageList.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/ToolBar.h"

namespace sw {

const std::vector<std::pair<int, const char*>>& BaseAActionIcons() {
  static const std::vector<std::pair<int, const char*>> icons = {
      {1, "actPreview"},    {2, "actPrint"},         {3, "actAdd"},           {4, "actEdit"},
      {5, "actDelete"},     {6, "actSave"},          {7, "actCancel"},        {8, "actFirst"},
      {9, "actPrior"},      {10, "actNext"},         {11, "actLast"},         {17, "actClose"},
      {18, "actRefresh"},   {19, "actApply"},        {20, "actAssess"},       {21, "actAccount"},
      {22, "actRptDesign"}, {23, "actConvertToRtf"}, {24, "actConvertToCvs"}, {25, "ActiReference"},
      {26, "ActRefer"},     {28, "ActCheck"},
  };
  return icons;
}

bool TfrmBaseA::HasRight(bool TNkRight::*flag) const {
  return !IsRight || (Right != nullptr && (*Right).*flag);
}

void TfrmBaseA::SetActionStatus() {
  const bool q = operateStat_ == msQuery;
  auto r = [this](bool TNkRight::*flag) { return HasRight(flag); };
  auto set = [this](const char* name, bool enabled) { Action(name).setEnabled(enabled); };

  set("actQuery", r(&TNkRight::IsQuery) && q);
  set("actAdd", r(&TNkRight::IsInsert) && q);
  set("actRefresh", r(&TNkRight::IsQuery) && q);
  const bool editing = operateStat_ == msAdd || operateStat_ == msEdit || operateStat_ == msDelete;
  set("actSave", editing);
  set("actCancel", editing);

  TClientDataSet* nav = navigator_ != nullptr ? navigator_->DataSet() : nullptr;
  if (nav != nullptr && nav->Active()) {
    try {
      const bool rows = nav->RecordCount() > 0;
      set("actFirst", rows && !nav->Bof() && q);
      set("actPrior", rows && !nav->Bof() && q);
      set("actNext", rows && !nav->Eof() && q);
      set("actLast", rows && !nav->Eof() && q);
      TAction& prior = Action("actPrior");
      prior.SetShortCut(prior.isEnabled() ? "F9" : "");
      TAction& next = Action("actNext");
      next.SetShortCut(next.isEnabled() ? "F10" : "");
      set("actEdit", r(&TNkRight::IsUpdate) && rows && q);
      set("actDelete", r(&TNkRight::IsDelete) && rows && q);
      for (const char* name : {"actConvertToExcel", "actConvertToText", "actConvertToHtml", "actConvertToRtf",
                               "actConvertToCvs"})
        set(name, r(&TNkRight::IsConvert) && rows && q);
      set("actPreview", r(&TNkRight::IsPrint) && rows && q);
      set("actPrint", r(&TNkRight::IsPrint) && rows && q);
      set("actFind", r(&TNkRight::IsQuery) && rows && q);
      set("actAccount", r(&TNkRight::IsQuery) && rows && q);
      set("actFilt", r(&TNkRight::IsQuery) && q);
      if (operateStat_ == msAdd || operateStat_ == msEdit)
        for (const char* name : {"actApply", "actAssess", "ActRefer", "ActCheck"}) set(name, false);
      set("actPrintSet", IsRight ? GetPrintSetRight() == 1 : rows && q && GetPrintSetRight() == 1);
    } catch (...) {
    }
  }

  AfterActionStatus();
  if (OperateType == "1")
    for (const char* name : {"actAdd", "actEdit", "actDelete", "actAccount"}) set(name, false);
  if (bQryLinkInfo) {
    set("ActSelPluInfo", true);
    set("ActSelKcInfo", true);
  }
}

void TfrmBaseA::LoadCaptions() {
  const TInteInfo& t = InteInfo();
  const std::pair<const char*, const std::string*> captions[] = {
      {"actClose", &t.Close},     {"actFirst", &t.First},     {"actPrior", &t.Prior},
      {"actNext", &t.Next},       {"actLast", &t.Last},       {"actPrint", &t.Print},
      {"actPreview", &t.Preview}, {"actRefresh", &t.Refresh}, {"actAdd", &t.Add},
      {"actEdit", &t.Edit},       {"actDelete", &t.Delete},   {"actSave", &t.Save},
      {"actCancel", &t.Cancel},
  };
  for (const auto& [name, caption] : captions) Action(name).SetCaption(*caption);
}

void TfrmBaseA::LoadActionIcons() {
  const TButIcon icons = GetPubButIcon();
  imlBase->Clear();
  const int fallback = AddHostIcon(*imlBase, icons.Names[kDefaultIconPosition]);
  for (TAction* action : aclBase->Actions()) action->SetImageIndex(fallback);
  for (const auto& [position, name] : BaseAActionIcons()) {
    const int index = AddHostIcon(*imlBase, icons.Names[static_cast<std::size_t>(position)]);
    Action(name).SetImageIndex(index >= 0 ? index : fallback);
  }
}

void TfrmBaseA::HideExtraSeparators(TToolBar& toolBar) {
  toolBar.HideExtraSeparators();
}

void TfrmBaseA::ArrangeToolBar() {
  HideExtraSeparators(*tlbBase);
  tlbBase->Arrange();
}

void TfrmBaseA::ApplyWflWhere(TSysClassEntity* entity) {
  if (entity != nullptr) entity->Read(WflWhere, 1);
}

void TfrmBaseA::FormShow() {
  // 1. The operation type of the function for the user's duty. A server that cannot answer stops the form:
  // the error is shown and the form closes.
  try {
    GetFunOperateType(FunCode(), GetCurDutyCode(), OperateType);
  } catch (const Abort&) {
    CloseFromShow();
    return;
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
    CloseFromShow();
    return;
  }
  // 2. The base form's show (captions first).
  TfrmBase::FormShow();
  // 3. The rights of the function; without the access right the form closes.
  if (IsRight) {
    if (Right == nullptr) Right = NewRight(UserId, FunCode(), "");
    if (!Right->IsAccess) {
      CloseFromShow();
      return;
    }
  }
  // 4. Actions with Tag 0 start disabled; toolbars and images follow the host's button style.
  for (QObject* o : findChildren<QObject*>()) {
    if (auto* action = qobject_cast<TAction*>(o)) {
      if (action->Tag() == 0) action->setEnabled(false);
    } else if (auto* bar = qobject_cast<TToolBar*>(o)) {
      bar->SetShowCaptions(ButtonStyle.ShowCaptions != 0);
      bar->setVisible(ButtonStyle.ShowToolBar != 0);
    } else if (auto* images = qobject_cast<TImageList*>(o)) {
      const int size = ButtonStyle.LargeIcons == 1 ? 32 : 16;
      images->SetSize(size, size);
    }
  }
  // (Toolbar buttons show hints by themselves: their action's hint, or its caption when that is empty.)
  // 5.-6. Browsing state and the action images.
  SetOperateStat(msQuery);
  LoadActionIcons();
  // 7. A workflow condition reads the master's rows of the task.
  if (!WflWhere.empty()) ApplyWflWhere(MasterEntity());
  // 8. The master entity is the main print table (registered once, also when the form is shown again).
  if (MasterEntity() != nullptr) {
    bool registered = false;
    for (const auto& t : PrnTableList) registered = registered || t->TableName == "MainCds";
    if (!registered)
      PrnTableList.push_back(
          std::make_unique<TPrnClientDataSet>(TPrnClientDataSet{MasterEntity(), "", "MainCds", 0}));
  }
  // 9. The print and preview menus; an error there leaves them empty.
  try {
    BuildPrintMenus();
  } catch (...) {
  }
  // 10.-11. The related functions and the toolbar.
  BuildRefFunMenu(*popMain);
  ArrangeToolBar();
}

}  // namespace sw
