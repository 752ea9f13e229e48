// What the data form exchanges with the host and other functions: conditions handed in by the host, the
// related-functions menu, and the product and stock look-ups.
#include <QApplication>
#include <utility>

#include "sw/common/CommonUnits.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/forms/UBaseA.h"
#include "sw/hostvars/HostVars.h"
#include "sw/server/sysPstInterface.h"
#include "sw/session/NkRight.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"
#include "sw/workflow/WflMenuInterface.h"

namespace sw {

namespace {

TQueryLinkInfoFactory& LinkInfoFactory() {
  static TQueryLinkInfoFactory factory;
  return factory;
}

// The product condition of a data set's current record: by PluId, else by PluCode; empty without either
// or without records.
std::string PluWhereOf(const TClientDataSet* ds) {
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return {};
  for (const char* name : {"PluId", "PluCode"})
    if (const TField* f = ds->FindField(name))
      return std::string(name) + "=" + QuotedStr(f->AsString()) + " ";
  return {};
}

bool HasFocus(const QWidget* w) {
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == w || w->isAncestorOf(focus));
}

}  // namespace

TQueryLinkInfoFactory SetQueryLinkInfoFactory(TQueryLinkInfoFactory factory) {
  return std::exchange(LinkInfoFactory(), std::move(factory));
}

// ---- Conditions from the host ----

void TfrmBaseA::ReplaceWhere(TClientDataSet* entity, const std::string& text, std::string& result) {
  result.clear();
  if (entity == nullptr || !entity->Active() || text.empty()) return;
  std::string where = UpperCase(text);
  for (std::size_t i = 0; i < entity->FieldCount(); ++i) {
    const TField& field = entity->Fields(i);
    where = ReplaceAll(where, "[" + UpperCase(field.FieldName()) + "]", field.AsString());
  }
  result = where;
}

void TfrmBaseA::ReplaceParamWhere(Variant& where) {
  if (where.IsBlank()) return;
  const std::string text = where.ToString();
  if (text.empty()) {
    where = Variant(std::string());
    return;
  }
  std::string result;
  ReplaceWhere(MasterEntity(), text, result);
  where = result.empty() ? Variant::Null() : Variant(result);
}

void TfrmBaseA::SetLinkWhere(const Variant& where) {
  LinkWhere.clear();
  if (!where.IsNull()) LinkWhere = where.ToString();
}

void TfrmBaseA::SetWflData(const Variant& data) {
  WflWhere.clear();
  if (!data.IsNull()) WflWhere = WflCondition(TWflMenuInterface::DecodeWflBlock(data));
}

// ---- Related functions ----

std::string TfrmBaseA::GetRefFunWhere() const {
  // The user number goes in bare when it is one; anything else is quoted so that it stays a value.
  const auto user = TryStrToInt64(Trim(UserId));
  return "FunCode=" + QuotedStr(FunCode()) + " and (OrgCode='*' or OrgCode=" + QuotedStr(GetCurOrgCode()) +
         ") and (IsSysSet='1' or UserId=0 or UserId=" + (user ? IntToStr(*user) : QuotedStr(UserId)) + ")";
}

void TfrmBaseA::BuildRefFunMenu(TPopupMenu& menu) {
  // A form shown again builds its menu afresh.
  if (TMenuItem* old = menu.FindItem("mniRefFun")) {
    menu.removeAction(old);
    delete old->menu();  // the sub-menu with its items
    delete old;
  }
  std::string error;
  Variant data;
  const std::int32_t n = QueryTableData("tNavRefFun", "RefFunCode,RefFunName", GetRefFunWhere(), error, data);
  if (n < 0) {
    UApp().ShowError(error);
    return;
  }
  if (n == 0) return;
  TClientDataSet rows;
  rows.SetData(data);
  if (rows.IsEmpty()) return;
  TPopupMenu& sub = menu.AddSubMenu("mniRefFun", nullptr, kRefFunMenuCaption);
  int i = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TMenuItem& item = sub.AddItem(
        "mniRefFun" + IntToStr(++i), nullptr,
        rows.FieldByName("RefFunCode").AsString() + "-" + rows.FieldByName("RefFunName").AsString());
    connect(&item, &QAction::triggered, this, [this, &item] {
      try {
        RefFunClick(&item);
      } catch (...) {
        TApplication::HandleException();
      }
    });
  }
}

void TfrmBaseA::RefFunClick(QObject* sender) {
  const auto* item = qobject_cast<TMenuItem*>(sender);
  if (item == nullptr || item->Caption().empty()) return;
  const std::string handle = GetMainHandle();
  if (handle.empty()) return;
  const std::string caption = Trim(item->Caption());
  const std::string code = caption.substr(0, caption.find('-'));
  SendCopyText(MainHandleValue(handle), "1:" + code);
}

// ---- Product and stock look-ups ----

std::string TfrmBaseA::GetPluWhere() const {
  std::string where;
  for (QObject* o : findChildren<QObject*>()) {
    std::string found;
    if (auto* grid = qobject_cast<TDBGridEh*>(o)) {
      if (HasFocus(grid) && grid->DataSource() != nullptr) found = PluWhereOf(grid->DataSource()->DataSet());
    } else if (auto* edit = qobject_cast<TDBEditEh*>(o)) {
      if (HasFocus(edit) && edit->Link().DataSource() != nullptr)
        found = PluWhereOf(edit->Link().DataSource()->DataSet());
    }
    if (!found.empty()) where = found;  // a later component replaces an earlier one
  }
  return where;
}

std::string TfrmBaseA::GetStockOrgWhere() const {
  const std::string org = QuotedStr(GetCurOrgCode());
  // The organisation and every one below it. The hierarchical query is one database's own; the others
  // walk the tree with a recursive common table expression.
  if (GetNkDataBaseType() != 0)
    return "OrgCode in (select OrgCode from tOrgManage Start with OrgCode=" + org +
           " connect by prior OrgCode=#PreOrgCode#) and  ";
  return "OrgCode in (with recursive OrgTree (OrgCode) as (select OrgCode from tOrgManage where OrgCode=" +
         org +
         " union all select tOrgManage.OrgCode from tOrgManage, OrgTree where "
         "tOrgManage.PreOrgCode=#OrgTree.OrgCode#) select OrgCode from OrgTree) and  ";
}

void TfrmBaseA::ShowLinkInfo(std::int32_t classId, const std::string& caption, const std::string& condition) {
  const TQueryLinkInfoFactory& factory = LinkInfoFactory();
  std::unique_ptr<IQueryLinkInfo> form = factory ? factory() : nullptr;
  if (form == nullptr) {
    UApp().ShowPrompt(std::string(kLinkInfoUnavailable) + caption);
    return;
  }
  form->ShowLinkInfo(classId, caption, condition);
}

void TfrmBaseA::ActSelPluInfoExecute() {
  const std::string where = GetPluWhere();
  if (!where.empty()) ShowLinkInfo(8001, "查询商品基础资料", where);
}

void TfrmBaseA::ActSelKcInfoExecute() {
  const std::string prefix = GetStockOrgWhere();
  const std::string where = GetPluWhere();
  if (where.empty()) return;
  const std::unique_ptr<TNkRight> right = NewRight(UserId, kStockFunCode, "");
  if (!right->IsQuery) {
    UApp().ShowPrompt(kNoStockRight);
    throw Abort();
  }
  ShowLinkInfo(18062, "查询商品库存信息", prefix + where);
}

}  // namespace sw
