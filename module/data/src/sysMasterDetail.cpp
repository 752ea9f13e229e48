// The master-detail entity: the tree of entities, key links between a detail and its master, conditions
// naming the ancestors' values, and the save of the whole tree in one call.
#include "sw/data/sysMasterDetail.h"

#include <exception>

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/server/sysPstInterface.h"

namespace sw {

namespace {

// Longest text a key list may have; Capped cuts the joined field names and the joined master
// values to it.
constexpr std::size_t kMaxKeyText = 255;
// Each call of NextItem keeps at most this many characters of the list after the item it takes, so
// the tail of a longer list is dropped.
constexpr std::size_t kMaxRest = 250;

// Takes the next item of a ";"-separated list: the text before the first ";" ("" when the text begins with
// ";" or holds none); the list keeps what follows, at most 250 characters of it.
std::string NextItem(std::string& list) {
  const std::size_t semi = list.find(';');
  // With no ";" left the list is emptied and "" returned, so callers append ";" to take the last
  // item. Example: "A;B" becomes "A;B;", giving "A", then "B", then "", which ends their loops.
  if (semi == std::string::npos) {
    list.clear();
    return "";
  }
  std::string item = list.substr(0, semi);
  list = list.substr(semi + 1, kMaxRest);
  return item;
}

std::string Capped(std::string text) {
  if (text.size() > kMaxKeyText) text.resize(kMaxKeyText);
  return text;
}

// Depth first: the entity, then its details in order.
template <class F>
void Walk(TSysMasterDetail& entity, const F& visit) {
  // Pre-order: the entity itself before any detail, and each detail's own details before the next
  // detail.
  visit(entity);
  for (const auto& [name, detail] : entity.Details()) Walk(*detail, visit);
}

// Turns the data set's controls off for its lifetime; the destructor turns them back on also when
// the guarded work throws.
class HeldControls {
 public:
  explicit HeldControls(TClientDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
  ~HeldControls() { dataSet_.EnableControls(); }
  HeldControls(const HeldControls&) = delete;
  HeldControls& operator=(const HeldControls&) = delete;

 private:
  TClientDataSet& dataSet_;
};

}  // namespace

TSysMasterDetail::TSysMasterDetail(std::int32_t classId) : TSysClassEntity(classId) {
  // An entity of the tree is not saved on its own; DoSave sends the whole tree.
  AutoSave = false;
}

// ---- The tree ----

void TSysMasterDetail::AddDetail(const std::string& name, TSysMasterDetail* detail) {
  if (detail == nullptr) throw Error("Detail \"" + name + "\" is no entity");
  // The detail learns its master, which NotifyChange, the key links and the ancestor expansions
  // below walk through.
  details_.emplace_back(name, detail);
  detail->SetMaster(this);
}

void TSysMasterDetail::DetailsChanged() {
  for (const auto& [name, detail] : details_) detail->DetailsChanged();
}

TSysMasterDetail* TSysMasterDetail::FindDetail(std::string_view name) const {
  for (const auto& [n, detail] : details_)
    if (n == name) return detail;
  return nullptr;
}

TSysMasterDetail* TSysMasterDetail::FindDetailByClass(std::int32_t classId) const {
  // The loop does not stop at a match, so with several details of the class the last one is
  // returned.
  TSysMasterDetail* found = nullptr;
  for (const auto& [name, detail] : details_)
    if (detail->ClassID() == classId) found = detail;
  return found;
}

bool TSysMasterDetail::HasChanges() const {
  if (ChangeCount() > 0) return true;
  for (const auto& [name, detail] : details_)
    if (detail->HasChanges()) return true;
  return false;
}

bool TSysMasterDetail::IsEditing() const {
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) return true;
  for (const auto& [name, detail] : details_)
    if (detail->IsEditing()) return true;
  return false;
}

void TSysMasterDetail::NotifyChange() {
  // Raw mode or disabled controls stop the notice; otherwise it climbs through every master up to
  // the root.
  if (RawMode || ControlsDisabled()) return;
  TSysClassEntity::NotifyChange();
  if (master_ != nullptr) master_->NotifyChange();
}

// ---- Key links ----

std::string TSysMasterDetail::KeyFieldNames() const {
  std::string names;
  for (const auto& prop : ClassDesc().Props())
    if (prop->IsKey != 0) names += (names.empty() ? "" : ";") + prop->FieldName;
  return Capped(names);
}

std::string TSysMasterDetail::MasterKeyValues() const {
  if (master_ == nullptr) return "";
  // Without MasterKeyFields the master's own key text is used. With them, names the master lacks
  // are skipped, so values stay in the order of the fields found.
  if (Trim(MasterKeyFields).empty()) return master_->KeyText(*master_);
  if (master_->IsEmpty()) return "";
  std::string values;
  bool first = true;
  for (const std::string& name : Split(MasterKeyFields, ';')) {
    const TField* field = master_->FindField(Trim(name));
    if (field == nullptr) continue;
    values += (first ? "" : ";") + Trim(field->AsString());
    first = false;
  }
  return Capped(values);
}

void TSysMasterDetail::Post() {
  // Only a row being inserted into a detail gets the master's key. Example: key fields "HID",
  // master values "17": the lists become "HID;" and "17;", field HID is set to "17", then both
  // items are empty and the loop ends.
  if (!RawMode && master_ != nullptr && State() == TDataSetState::dsInsert) {
    std::string names = (Trim(DetailKeyFields).empty() ? KeyFieldNames() : DetailKeyFields) + ";";
    std::string values = MasterKeyValues() + ";";
    for (;;) {
      const std::string name = Trim(NextItem(names));
      const std::string value = NextItem(values);
      // The first empty name or value ends the pairing, so later pairs are not written.
      if (name.empty() || Trim(value).empty()) break;
      if (TField* field = FindField(name)) field->SetText(value);
    }
  }
  TSysClassEntity::Post();
}

void TSysMasterDetail::RefreshFromMaster() {
  if (master_ == nullptr) return;
  const std::string values = MasterKeyValues();
  // With no master key "1=2" matches nothing and the detail shows no rows.
  if (Trim(values).empty()) {
    SearchWhere("1=2", "", 1, 0);
  } else if (Trim(DetailKeyFields).empty()) {
    // Without DetailKeyFields the master's values are read as this entity's own key.
    Read(values, 1);
  } else {
    std::string names = DetailKeyFields + ";";
    std::string rest = values + ";";
    std::string condition;
    for (;;) {
      const std::string name = Trim(NextItem(names));
      const std::string value = NextItem(rest);
      if (name.empty() || Trim(value).empty()) break;
      const TSysPropDesc* prop = ClassDesc().FindByFieldName(name);
      // A name the class lacks is skipped, but its value was already taken, so the next name pairs
      // with the next value.
      if (prop == nullptr) continue;
      condition +=
          (condition.empty() ? "" : " AND ") + prop->FieldName + "=" + Literal(prop->DataType, value);
    }
    SearchWhere(condition, "", 1, 0);
  }
}

void TSysMasterDetail::AppendCopy() {
  const bool editing = State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert;
  // Returns when a row is being edited in a data set that has rows.
  if (editing && !IsEmpty()) return;
  std::vector<std::string> texts;
  // The texts are taken before Append moves to the new row; key fields and empty texts are not
  // carried over.
  for (std::size_t i = 0; i < FieldCount(); ++i) texts.push_back(Trim(Fields(i).AsString()));
  Append();
  for (std::size_t i = 0; i < FieldCount(); ++i) {
    const TSysPropDesc* prop = PropOfField(Fields(i));
    if (prop != nullptr && prop->IsKey != 0) continue;
    if (!texts[i].empty()) Fields(i).SetAsString(texts[i]);
  }
}

// ---- Conditions naming the ancestors ----

std::string TSysMasterDetail::ExpandCondition(const std::string& text, bool useValues) {
  if (Trim(text).empty()) return "";
  // After the own fields, each ancestor's "TABLE.FIELD" is replaced by its current value, nearest
  // master first. An empty value does not empty the result here as it does in the base step.
  std::string result = TSysClassEntity::ExpandCondition(text, useValues);
  for (TSysMasterDetail* a = master_; a != nullptr; a = a->master_) {
    const std::string& table = a->ClassDesc().Rec().TableName;
    for (const auto& prop : a->ClassDesc().Props()) {
      const std::string reference = table + "." + prop->FieldName;
      if (prop->Field != nullptr && FindText(result, reference) != std::string::npos)
        result = ReplaceAllText(result, reference, Literal(prop->DataType, prop->Field->Text()));
    }
  }
  return result;
}

std::string TSysMasterDetail::ExpandRefCondition(TSysPropDesc& prop) {
  std::string result = TSysClassEntity::ExpandRefCondition(prop);
  for (TSysMasterDetail* a = master_; a != nullptr; a = a->master_) {
    const TSysClassDescRec& rec = a->ClassDesc().Rec();
    // Only the nearest master's table can replace "&HEADTABLE&", since no placeholder is left for
    // the ancestors after it.
    result = ReplaceAllText(result, "&HEADTABLE&", rec.TableName);
    for (const auto& p : a->ClassDesc().Props()) {
      if (p->Field == nullptr) continue;
      const std::string byField = "[" + rec.TableName + "." + p->FieldName + "]";
      const std::string byCaption = "[" + rec.ClassCaption + "." + p->Caption + "]";
      if (FindText(result, byField) == std::string::npos && FindText(result, byCaption) == std::string::npos)
        continue;
      const std::string literal = Literal(p->DataType, p->Field->Text());
      result = ReplaceAllText(result, byField, literal);
      result = ReplaceAllText(result, byCaption, literal);
    }
  }
  return result;
}

TSysPropDesc* TSysMasterDetail::FindProp(std::string_view reference, bool searchFurther) {
  if (TSysPropDesc* prop = TSysClassEntity::FindProp(reference)) return prop;
  // Only a dotted reference is looked for further, and only one level: the master and each detail
  // search with searchFurther false.
  if (!searchFurther || reference.find('.') == std::string_view::npos) return nullptr;
  if (master_ != nullptr)
    if (TSysPropDesc* prop = master_->FindProp(reference, false)) return prop;
  for (const auto& [name, detail] : details_)
    if (TSysPropDesc* prop = detail->FindProp(reference, false)) return prop;
  return nullptr;
}

// ---- Saving the tree ----

bool TSysMasterDetail::DoSave(const std::string& text) {
  // Collects the entities of the tree that have changes after posting their pending rows. HeadText
  // goes first only when the root has no changes itself but a detail does; descriptions and deltas
  // are parallel lists sent in one call, and the change logs are merged only after the server
  // accepts them.
  const std::string sent = text.empty() ? SaveText : text;
  try {
    std::vector<TSysMasterDetail*> changed;
    Walk(*this, [&changed](TSysMasterDetail& e) {
      {
        // Controls stay off while the pending row is posted.
        HeldControls held(e);
        if (e.State() == TDataSetState::dsEdit || e.State() == TDataSetState::dsInsert) e.Post();
      }
      if (e.ChangeCount() > 0) changed.push_back(&e);
    });
    const bool head = !changed.empty() && ChangeCount() == 0 && !HeadText.empty();
    // Nothing changed: true without a call to the server.
    if (changed.empty()) return true;
    VariantArray descriptions, deltas;
    if (head) {
      descriptions.items.emplace_back(HeadText);
      deltas.items.emplace_back(HeadText);
    }
    for (TSysMasterDetail* e : changed) {
      descriptions.items.push_back(e->ClassDesc().SaveToVariant(false));
      deltas.items.push_back(e->GetDelta());
    }
    // Thrown inside the try, so it is reported like any other save error and the result is false.
    if (AppServerIntf == nullptr) throw Error("The application server interface is not available");
    AppServerIntf->SaveMasterDetailData(Variant(std::move(descriptions)), Variant(std::move(deltas)), sent);
    for (TSysMasterDetail* e : changed) e->MergeChangeLog();
    RecordTotal = 0;
    return true;
  } catch (const Abort&) {
    return false;  // a pending row failed its checks and has shown why
  } catch (...) {
    ReportSaveError("TSysMasterDetail.DoSave", CurrentExceptionMessage());
    return false;
  }
}

}  // namespace sw
