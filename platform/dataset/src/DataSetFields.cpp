// Fields of the client data set: TField reading and writing the current record's values, and the data set's
// field list.

#include "DataSetInternal.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw {

// ---- TField ----

TField::TField(TClientDataSet& owner, TFieldDef def, std::size_t column)
    : owner_(&owner),
      def_(std::move(def)),
      column_(column),
      readOnly_(def_.ReadOnly),
      required_(def_.Required) {}

bool TField::IsNull() const {
  // The field reads whatever row CurrentRow chooses; having no row counts as null.
  std::uint32_t row = owner_->CurrentRow();
  return row == kNone || owner_->table_->Col(column_).IsNull(row);
}

Variant TField::Value() const {
  std::uint32_t row = owner_->CurrentRow();
  // Without a row the value is Null rather than an error.
  if (row == kNone) return Variant::Null();
  return owner_->table_->Col(column_).Get(row);
}

void TField::SetValue(const Variant& v) {
  TClientDataSet& ds = *owner_;
  ds.CheckActive();
  // Values can only be written in edit or insert mode, and always into the edit row.
  if (ds.state_ != TDataSetState::dsEdit && ds.state_ != TDataSetState::dsInsert) {
    throw Error("Dataset not in edit or insert mode");
  }
  if (readOnly_) throw Error("Field '" + def_.Name + "' cannot be modified");
  ds.table_->Col(column_).Set(ds.editRow_, v);
  // modified_ makes a later CheckBrowseMode post the record instead of cancelling it.
  ds.modified_ = true;
  // The field's OnChange runs before observers hear of the record change.
  if (OnChange) OnChange(*this);
  ds.Notify(TClientDataSet::Event::RecordChanged, this);
}

// The old value comes from the original row saved in changes_ when the record has an entry,
// otherwise from its current row; inserted records and unposted inserts give Null. While editing,
// RowOf still points at the unedited row.
Variant TField::OldValue() const {
  const TClientDataSet& ds = *owner_;
  std::uint32_t id = ds.CurrentId();
  if (id == kNone) return Variant::Null();
  auto it = ds.changes_.find(id);
  std::uint32_t row = it == ds.changes_.end() ? ds.RowOf(id) : it->second.orig;
  if (row == kNone) return Variant::Null();
  return ds.table_->Col(column_).Get(row);
}

std::string TField::AsString() const {
  Variant v = Value();
  // A null value reads as an empty string.
  if (v.IsNull()) return {};
  switch (def_.DataType) {
    case TFieldType::ftDate:
      return DateToStr(v.ToDateTime());
    case TFieldType::ftTime:
      return TimeToStr(v.ToDateTime());
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
      return v.BytesAsString();
    default:
      return v.ToString();
  }
}

void TField::SetAsString(std::string_view s) {
  // For text and binary fields only an empty string means null and any other text is stored
  // verbatim, spaces included; for other types a blank or whitespace-only string means null and
  // other text is passed on for conversion.
  if (IsTextFieldType(def_.DataType) || def_.DataType == TFieldType::ftBlob ||
      def_.DataType == TFieldType::ftGraphic) {
    if (s.empty()) {
      SetValue(Variant::Null());
    } else {
      SetValue(Variant(std::string(s)));
    }
    return;
  }
  if (Trim(s).empty()) {
    SetValue(Variant::Null());
    return;
  }
  SetValue(Variant(std::string(s)));
}

std::int64_t TField::AsLargeInt() const {
  Variant v = Value();
  // The typed readers return 0, an empty Currency or false for null instead of throwing.
  return v.IsNull() ? 0 : v.ToInt64();
}
std::int32_t TField::AsInteger() const {
  Variant v = Value();
  return v.IsNull() ? 0 : v.ToInt32();
}
double TField::AsFloat() const {
  Variant v = Value();
  return v.IsNull() ? 0 : v.ToDouble();
}
Currency TField::AsCurrency() const {
  Variant v = Value();
  return v.IsNull() ? Currency{} : v.ToCurrency();
}
TDateTime TField::AsDateTime() const {
  Variant v = Value();
  return v.IsNull() ? 0 : v.ToDateTime();
}
bool TField::AsBoolean() const {
  Variant v = Value();
  return v.IsNull() ? false : v.ToBool();
}

std::string TField::GetText(bool display) const {
  // An OnGetText handler supplies the whole text, starting from an empty string; the const_cast is
  // needed because the handler takes a non-const field.
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField&>(*this), text, display);
    return text;
  }
  return AsString();
}

std::string TField::Text() const {
  return GetText(false);
}
std::string TField::DisplayText() const {
  return GetText(true);
}

void TField::SetText(std::string_view text) {
  // An OnSetText handler replaces the default conversion completely.
  if (OnSetText) {
    OnSetText(*this, std::string(text));
  } else {
    SetAsString(text);
  }
}

// ---- Field list and the current record ----

TField& TClientDataSet::Fields(std::size_t i) const {
  // Positions follow the table's columns, as laid out by BuildFields.
  if (i >= fields_.size()) throw Error("Field index out of range");
  return *fields_[i];
}

TField* TClientDataSet::FindField(std::string_view name) const {
  // Names are matched with SameText and the first match wins.
  for (const auto& f : fields_) {
    if (SameText(f->FieldName(), name)) return f.get();
  }
  return nullptr;
}

TField& TClientDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (f == nullptr) throw Error("Field '" + std::string(name) + "' not found");
  return *f;
}

std::uint32_t TClientDataSet::CurrentRow() const {
  // The row is chosen in this order: the record being tested by OnFilterRecord, then the innermost
  // display record, then the edit row, then the visible record under the cursor.
  if (filterRow_ != kNone) return filterRow_;
  if (!displayRows_.empty()) return displayRows_.back();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return editRow_;
  if (state_ == TDataSetState::dsInactive) return kNone;
  const auto& v = View();
  if (v.empty()) return kNone;
  return RowOf(v[pos_]);
}

std::uint32_t TClientDataSet::CurrentId() const {
  // In dsEdit the id is the record being edited; an unposted insert has none.
  if (state_ == TDataSetState::dsEdit) return editId_;
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsInactive) return kNone;
  const auto& v = View();
  return v.empty() ? kNone : v[pos_];
}

void TClientDataSet::BuildFields() {
  fields_.clear();
  // One TField per table column, each bound to its column index.
  for (std::size_t i = 0; i < table_->ColumnCount(); ++i) {
    fields_.push_back(std::make_unique<TField>(*this, table_->Defs()[i], i));
  }
}

}  // namespace sw
