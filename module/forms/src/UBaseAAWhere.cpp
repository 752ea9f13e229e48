// The condition texts of the query form: the generated panel, the search edits, both together, and the
// organisation scope of the user by duty class and database form; the outside condition dialogs.
//
// The texts are in the entity's condition language: the entity's translation types each value after an
// operator and keeps a text between two "#" as a column reference. Values that stand between single quotes
// here have their own quotes doubled so that they cannot end the literal early.
#include <QCheckBox>
#include <QComboBox>

#include "sw/core/DateTime.h"
#include "sw/core/Text.h"
#include "sw/data/USysDict.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/forms/UBaseAA.h"
#include "sw/grid/ClientKit.h"
#include "sw/hostvars/HostVars.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"

#include "UBaseAAEditorText.h"

namespace sw {

namespace {

// Adds a piece to a condition joined by " and ".
void AddPiece(std::string& text, const std::string& piece) {
  // For example "" plus "a=1" gives "a=1", then adding "b=2" gives "a=1 and b=2".
  text = text.empty() ? piece : text + " and " + piece;
}

// For example O'Brien becomes 'O''Brien'.
std::string Quoted(const std::string& value) {
  return "'" + QuoteDoubled(value) + "'";
}

// Joins the non-empty texts with " or ".
std::string OrJoin(const std::string& a, const std::string& b, const std::string& c) {
  // For example ("x", "", "z") gives "x or z"; three empty texts give an empty result.
  std::string out;
  for (const std::string* s : {&a, &b, &c}) {
    if (s->empty()) continue;
    out = out.empty() ? *s : out + " or " + *s;
  }
  return out;
}

}  // namespace

// Each condition item adds at most one piece. Combo items are handled by control class before the
// type switch: their code comes from Values at the combo's current index. An index outside Values
// makes at() throw, and the catch below then drops the whole panel condition.
void TfrmBaseAA::GetGeneratedWhere(std::string& text) {
  text.clear();
  try {
    for (const auto& item : ConditionItems) {
      const std::string v = forms::EditorText(item->Control);
      const std::string trimmed = Trim(v);
      const int cls = TypeClass(item->DataType);
      if (item->ControlClass == kCtlCombo) {
        if (trimmed.empty() || trimmed == kEmptyItem) continue;
        auto* combo = qobject_cast<QComboBox*>(item->Control);
        const std::string& code = item->Values.at(static_cast<std::size_t>(combo->currentIndex()));
        AddPiece(text, cls == tcNumber ? item->FieldName + "=" + code : item->FieldName + "=" + Quoted(code));
        continue;
      }
      switch (cls) {
        case tcNumber:
        case tcImage:
          // Numbers and images go in unquoted and untrimmed, as typed.
          if (!trimmed.empty()) AddPiece(text, item->FieldName + "=" + v);
          break;
        case tcBoolean: {
          // A boolean item always adds a piece; unchecked gives '0', so it always restricts the
          // search.
          auto* check = qobject_cast<QCheckBox*>(item->Control);
          AddPiece(text, item->FieldName + "=" + (check != nullptr && check->isChecked() ? "'1'" : "'0'"));
          break;
        }
        // From F and to T give "between 'F' and 'T 23:59:59'", which covers the whole last day. A
        // value that is not a date is dropped silently, so with both invalid no piece is added.
        case tcDate: {
          const std::string to = forms::EditorText(item->ToControl);
          if (trimmed.empty() && Trim(to).empty()) break;
          const bool fromValid = IsDate(v);
          const bool toValid = IsDate(to);
          if (fromValid && toValid)
            AddPiece(text, item->FieldName + " between '" + QuoteDoubled(v) + "' and '" + QuoteDoubled(to) +
                               " 23:59:59'");
          else if (fromValid)
            AddPiece(text, item->FieldName + " >= '" + QuoteDoubled(v) + "'");
          else if (toValid)
            AddPiece(text, item->FieldName + " <= '" + QuoteDoubled(to) + " 23:59:59'");
          break;
        }
        default:
          if (trimmed.empty()) break;
          // With UseLike, a typed ab gives "Field Like ab_%", which needs at least one character
          // after ab; otherwise it is an equality.
          AddPiece(text, item->UseLike ? item->FieldName + " Like " + v + "_%" : item->FieldName + "=" + v);
          break;
      }
    }
  } catch (...) {
    // A broken item must not break the refresh: it then searches without the panel.
    text.clear();
  }
}

// The field is qualified by its table name. A combo box and a lookup take the stored value
// (EditorValue); a plain edit takes the shown text. A list adds its value without checking that
// anything was entered.
void TfrmBaseAA::GetEditorCondition(TNkDBEdit& editor, int controlType, std::string& text) {
  text.clear();
  TClientDataSet* dataSet = editor.Link().DataSource() ? editor.Link().DataSource()->DataSet() : nullptr;
  auto* ds = dynamic_cast<TSysClassEntity*>(dataSet);
  if (ds == nullptr) return;
  TSysPropDesc* prop = ds->ClassDesc().FindByFieldName(editor.Link().FieldName());
  if (prop == nullptr) return;
  const std::string af = ds->ClassDesc().Rec().TableName + "." + prop->FieldName;
  QObject* inner = editor.GetAobject();
  const std::string v = forms::EditorText(inner);
  const bool given = !Trim(v).empty();
  const std::string val = forms::EditorValue(inner);
  const int cls = TypeClass(prop->DataType);
  std::string raw;
  switch (controlType) {
    case Nkcombobox:
      if (given) raw = cls == tcNumber ? af + "=" + val : af + "=" + Quoted(val);
      break;
    case Nkedit:
      if (!given) break;
      if (cls == tcNumber) {
        raw = af + "=" + val;
      } else if (cls == tcDate) {
        if (IsDate(Trim(v)))
          raw = af + " between '" + QuoteDoubled(v) + " 00:00:00' and '" + QuoteDoubled(v) + " 23:59:59' ";
      } else if (cls == tcText || cls == tcOther) {
        raw = af + "=" + Quoted(v);
      } else if (cls == tcBoolean) {
        auto* check = qobject_cast<QCheckBox*>(inner);
        raw = af + (check != nullptr && check->isChecked() ? "='1' " : "='0' ");
      }
      break;
    case Nklist:
      if (cls != tcImage) raw = af + "=" + Quoted(val);
      break;
    case Nkeditbut:
      if (given && cls != tcImage) raw = af + "=" + Quoted(val);
      break;
    default:
      break;
  }
  if (raw.empty()) return;
  // On a detail entity with a master the piece becomes an exists over the detail table. For master
  // M keyed Id and detail D keyed MId it reads "exists( select * from D where M.Id= #D.MId# and
  // D.F='x')". The key lists fall back to each side's own key names.
  auto* detail = dynamic_cast<TSysMasterDetail*>(ds);
  TSysClassEntity* master = ds->MasterEntity();
  if (detail == nullptr || master == nullptr) {
    text = raw;
    return;
  }
  std::string masterKeys = detail->MasterKeyFields;
  if (Trim(masterKeys).empty())
    if (auto* m = dynamic_cast<TSysMasterDetail*>(master)) masterKeys = m->KeyFieldNames();
  std::string detailKeys = detail->DetailKeyFields;
  if (Trim(detailKeys).empty()) detailKeys = detail->KeyFieldNames();
  const std::vector<std::string> mk = SplitNames(masterKeys);
  const std::vector<std::string> dk = SplitNames(detailKeys);
  // Key lists that are empty or of different lengths give no condition at all, not the unlinked
  // piece.
  if (mk.empty() || dk.empty() || mk.size() != dk.size()) return;  // a detail that cannot be linked
  const std::string& a = ds->ClassDesc().Rec().TableName;
  const std::string& am = master->ClassDesc().Rec().TableName;
  std::string link;
  for (std::size_t i = 0; i < mk.size(); ++i) {
    if (!link.empty()) link += " and ";
    link += am + "." + mk[i] + "= #" + a + "." + dk[i] + "#";
  }
  text = "exists( select * from " + a + " where " + link + " and " + raw + ")";
}

void TfrmBaseAA::GetEditorWhere(std::string& text) {
  text.clear();
  for (TNkDBEdit* edit : findChildren<TNkDBEdit*>()) {
    // Only edits marked issearch take part, in the order findChildren returns them.
    if (!edit->issearch) continue;
    std::string c;
    GetEditorCondition(*edit, edit->ControlType, c);
    if (!c.empty()) AddPiece(text, c);
  }
}

void TfrmBaseAA::GetPanelWhere(std::string& text) {
  // If the generated panel fails it is empty, and the text is then the editors' condition alone.
  std::string panel;
  std::string editors;
  GetGeneratedWhere(panel);
  GetEditorWhere(editors);
  text = panel;
  if (!editors.empty()) AddPiece(text, editors);
}

// Duty codes 1001 and 1002 give class 2 and 9999 gives class 4, the two classes GetOrgScopeWhere
// widens for; any other code gives 1, the user's own organisation only.
int TfrmBaseAA::DutyClass() {
  const std::string duty = GetCurDutyCode();
  if (duty == "1001" || duty == "1002") return 2;
  if (duty == "9999") return 4;
  return 1;
}

void TfrmBaseAA::GetOrgScopeWhere(TSysClassEntity* entity, std::string& text) {
  text.clear();
  const std::string c = QuoteDoubled(Trim(ScopeOrgCode));
  // An empty scope code or a null entity gives an empty text, so there is no organisation
  // restriction.
  if (entity == nullptr || c.empty()) return;
  const std::string& a = entity->ClassDesc().Rec().TableName;
  const bool oracle = GetNkDataBaseType() != 0;
  const int duty = DutyClass();
  std::string own[3], wide[3], branch[3];
  for (int i = 0; i < 3; ++i) {
    const std::string& f = OrgFields[i];
    // Of the three organisation fields, only those the class has take part.
    if (entity->ClassDesc().FindByFieldName(f) == nullptr) continue;
    const std::string af = a + "." + f;
    if (i == 0) {
      // Only the first field also accepts '*' in the own-organisation test.
      own[i] = f + "='" + c + "' or " + f + "='*'";
      wide[i] = oracle ? "(" + af + " in " + "(select OrgCode from (" +
                             " select OrgCode from tOrgManage start with OrgCode='" + c +
                             "' connect by Prior OrgCode=#PreOrgCode# )" + " ) or " + af + " ='*') "
                       : "exists(select 1 from tOrgManage where " + af +
                             "=#tOrgManage.orgcode# and tOrgManage.PreOrgCode='" + c + "')";
    } else {
      own[i] = f + "='" + c + "'";
      if (oracle)
        wide[i] = af + " in " + "(select OrgCode from (select OrgCode from tOrgManage start with OrgCode='" +
                  c + "' connect by Prior OrgCode=#PreOrgCode#))";
      else if (i == 1)
        wide[i] = "exists(select 1 from tOrgManage where " + af +
                  "=#tOrgManage.orgcode# and tOrgManage.PreOrgCode='" + c + "')";
      else
        wide[i] = "exists(select 1 from tOrgManage where " + af +
                  " =#tOrgManage.orgcode# and tOrgManage.PreOrgCode='" + c + "' )";
    }
    branch[i] = i < 2 ? "exists(select 1 from tOrgManage where " + af +
                            "=#tOrgManage.orgcode# and tOrgManage.FOrgCode='" + c + "')"
                      : "exists(select 1 from tOrgManage where " + af +
                            " =#tOrgManage.orgcode# and tOrgManage.FOrgCode='" + c + "' )";
    // The connect-by subtree starts with the organisation itself, so on that database class 2
    // drops the own tests, which would repeat it.
    if (oracle && duty == 2) own[i].clear();
  }
  // Own tests are joined with or, then the wider tests for class 2 or the branch tests for class 4
  // are added with or. The whole is parenthesised so it can be and-joined; one field under class 1
  // gives "(F='c' or F='*')".
  text = OrJoin(own[0], own[1], own[2]);
  std::string further;
  if (duty == 2) further = OrJoin(wide[0], wide[1], wide[2]);
  if (duty == 4) further = OrJoin(branch[0], branch[1], branch[2]);
  if (!further.empty()) text = text.empty() ? further : text + " or " + further;
  if (!text.empty()) text = "(" + text + ")";
}

int TfrmBaseAA::ShowWhereDialog(TSysClassEntity* entity, std::string& text, int& mode) {
  // The dialog's result and the changed text and mode are passed back unchanged.
  return ShowFrmWhere(entity, text, mode);
}

int TfrmBaseAA::ExplainWhereText(TSysClassEntity* entity, std::string& text) {
  // The result of ExplainWhere is returned as it is, and the text is changed in place.
  return ExplainWhere(entity, text);
}

}  // namespace sw
