// Feeds arbitrary texts to the filter expression of the client data set (what a form or a user types into a
// filter), over a table of every common field kind with a null in each column. sw::Error is the expected
// outcome of most inputs; any other exception, a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sw/core/Error.h"
#include "sw/dataset/ClientDataSet.h"

namespace {

bool Fill(sw::TClientDataSet& ds) {
  ds.AddFieldDef("ID", sw::TFieldType::ftInteger, 0, true);
  ds.AddFieldDef("Code", sw::TFieldType::ftString, 10);
  ds.AddFieldDef("Name", sw::TFieldType::ftString, 20);
  ds.AddFieldDef("Qty", sw::TFieldType::ftFloat);
  ds.AddFieldDef("Amount", sw::TFieldType::ftCurrency);
  ds.AddFieldDef("Born", sw::TFieldType::ftDate);
  ds.AddFieldDef("Active", sw::TFieldType::ftBoolean);
  ds.AddFieldDef("Big", sw::TFieldType::ftLargeint);
  ds.CreateDataSet();
  const std::vector<std::vector<sw::Variant>> rows = {
      {std::int32_t{1}, "u01", "张三", 3.0, sw::Currency::FromUnits(100), sw::Variant::Date(32874.0), true,
       std::int64_t{1} << 40},
      {std::int32_t{2}, "O'Hara", "", -7.5, sw::Currency::FromUnits(-250), sw::Variant::Date(0.5), false,
       std::int64_t{-1}},
      {std::int32_t{3}, sw::Variant::Null(), sw::Variant::Null(), sw::Variant::Null(), sw::Variant::Null(),
       sw::Variant::Null(), sw::Variant::Null(), sw::Variant::Null()},
  };
  for (const auto& r : rows) ds.AppendRecord(r);
  ds.MergeChangeLog();
  return true;
}

// The table, filled once for the whole run.
sw::TClientDataSet& Staff() {
  static sw::TClientDataSet ds;
  static const bool filled = Fill(ds);
  (void)filled;
  return ds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sw::TClientDataSet& ds = Staff();
  for (sw::TFilterOptions options : {sw::TFilterOptions{0}, sw::foCaseInsensitive}) {
    ds.SetFiltered(false);
    try {
      ds.SetFilterOptions(options);
      ds.SetFilter(text);
      ds.SetFiltered(true);
      for (ds.First(); !ds.Eof(); ds.Next()) (void)ds.FieldByName("ID").AsString();
    } catch (const sw::Error&) {
    }
  }
  ds.SetFiltered(false);
  ds.SetFilter("");
  return 0;
}
