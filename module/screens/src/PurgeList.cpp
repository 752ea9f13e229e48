#include "PurgeList.h"

#include <QGroupBox>
#include <QTreeView>
#include <utility>
#include <vector>

#include "sw/data/sysMasterDetail.h"
#include "sw/forms/UBaseAAC.h"
#include "sw/server/sysPstInterface.h"
#include "sw/session/NkRight.h"
#include "sw/ui/Actions.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/Splitter.h"
#include "sw/ui/ToolBar.h"

namespace sw::purge {

void PrepareForm(TfrmBaseAAC& form) {
  form.fcDBTreeView1->setVisible(false);
  form.Splitter1->setVisible(false);
  form.GBwhere->setMinimumHeight(88);
  form.GBwhere->resize(form.GBwhere->width(), 88);
}

TAction& CreatePurgeAction(TfrmBaseAAC& form, const std::string& name, const std::string& caption,
                           const std::string& itemCaption, TMenuItem*& item, std::function<void()> handler) {
  auto* action = new TAction(*form.aclBase, name, "Operate", caption);  // owned by the action list
  action->setVisible(false);
  action->setEnabled(false);
  action->OnExecute = [run = std::move(handler)](TAction&) { run(); };
  form.tlbBase->AddButton("tbtn" + name.substr(3), action);
  // The query form names one of its separators N1; the purge item takes that name, so the separator gives it
  // up and the item is the only N1 of the menu.
  if (TMenuItem* separator = form.PopDbgrid->FindItem("N1")) separator->setObjectName("N1Separator");
  form.PopDbgrid->AddSeparator("N0");
  item = &form.PopDbgrid->AddItem("N1", action);
  // The item follows the action's state but keeps its own, longer caption: it is set again after every
  // change of the action (connected after the item's own follower, so it runs last).
  TMenuItem* own = item;
  own->SetCaption(itemCaption);
  QObject::connect(action, &QAction::changed, own, [own, itemCaption] { own->SetCaption(itemCaption); });
  return *action;
}

void ShowSettings(TfrmBaseAAC& form, std::int32_t classId) {
  if (form.MasterEntity() == nullptr) form.SetTableMasterID(classId);
  form.AutoRank = true;
  form.SearchQueryKind = 1;
  form.ExtraWhere = "IsActive='0' ";
}

bool MayPurge(const TfrmBaseAAC& form) {
  const TSysMasterDetail* m = form.MasterEntity();
  return form.HasRight(&TNkRight::IsDelete) && m != nullptr && m->Active() && !m->IsEmpty();
}

bool IsIdNumber(const std::string& id) {
  if (id.empty() || id.size() > 19) return false;
  for (const char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

std::int32_t Run(const std::string& statements, std::int64_t& lastChanged) {
  std::vector<std::int64_t> changed;
  const std::int32_t status = ExecSQL(statements, changed);
  lastChanged = changed.empty() ? -1 : changed.back();
  return status;
}

void RemoveCurrent(TfrmBaseAAC& form) {
  TSysMasterDetail& m = *form.MasterEntity();
  m.Delete();
  m.MergeChangeLog();
  // The server holds one row less than it reported at the search; the status line counts it so.
  if (m.RecordTotal > 0) --m.RecordTotal;
  form.SetActionStatus();
  form.ShowStatus();
}

}  // namespace sw::purge
