// Feeds arbitrary conditions to the condition translation (captions and display values into SQL) over a class
// description of every kind of property it treats apart, with look-ups that answer. sw::Error is the expected
// outcome of a malformed text; any other exception, a crash or a sanitizer report is a finding. A quote that
// the translation opens is closed: every quote of a value written as a literal is doubled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sw/core/Error.h"
#include "sw/data/TranslateWhere.h"

namespace {

sw::TSysPropDesc& Add(sw::TSysClassDesc& desc, const char* field, const char* caption, int type,
                      sw::TEditKind kind) {
  sw::TSysPropDesc& p = desc.AddProp();
  p.PropId = desc.PropCount();
  p.FieldName = field;
  p.Caption = caption;
  p.DataType = static_cast<std::uint8_t>(type);
  p.EditKind = static_cast<std::uint8_t>(kind);
  return p;
}

bool Fill(sw::TSysClassDesc& d) {
  d.Rec().ClassCaption = "订单";
  d.Rec().TableName = "tOrder";
  Add(d, "OrderNo", "单号", 1, sw::ekPlain);
  Add(d, "Qty", "数量", 13, sw::ekPlain);
  Add(d, "BillDate", "日期", 21, sw::ekPlain);
  Add(d, "Status", "状态", 1, sw::ekEnum).EnumList = {"0-草稿", "1-已审核", "x", "-"};
  sw::TSysPropDesc& org = Add(d, "OrgCode", "组织", 1, sw::ekLookup3);
  org.RefTable = "tOrgManage";
  org.RefKeyField = "OrgCode";
  org.RefNameField = "OrgName";
  Add(d, "PluCode", "商品", 1, sw::ekPlain);
  return true;
}

// The description, built once for the whole run.
const sw::TSysClassDesc& Orders() {
  static sw::TSysClassDesc desc;
  static const bool filled = Fill(desc);
  (void)filled;
  return desc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view condition(reinterpret_cast<const char*>(data), size);
  sw::WhereLookups lookups;
  lookups.findArticle = [](const std::string& value, std::string& plu) {
    plu = value + "'";
    return !value.empty() && value[0] == 'P';
  };
  lookups.findRefKey = [](const sw::TSysPropDesc&, const std::string& name, std::string& key) {
    key = "k'" + name;
    return name.size() % 2 == 0;
  };
  for (std::string_view last : {std::string_view(), std::string_view("Qty"), std::string_view("OrderNo")}) {
    try {
      (void)sw::TranslateWhere(Orders(), condition, lookups, last);
      (void)sw::TranslateWhere(Orders(), condition, {}, last);
    } catch (const sw::Error&) {
    }
  }
  (void)sw::Literal(static_cast<int>(size % 30), condition);
  return 0;
}
