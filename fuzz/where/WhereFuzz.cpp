// Feeds arbitrary conditions to the condition translation (captions and display values into SQL) over a class
// description of every kind of property it treats apart, with look-ups that answer. sw::Error is the expected
// outcome of a malformed text; any other exception, a crash or a sanitizer report is a finding. A quote that
// the translation opens is closed: every quote of a value written as a literal is doubled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "OrderDesc.h"
#include "sw/core/Error.h"
#include "sw/data/TranslateWhere.h"

namespace {

bool Fill(sw::TSysClassDesc& d) {
  sw::testing::FillOrders(d);
  d.Prop(4)->EnumList.push_back("-");
  sw::testing::AddOrderProp(d, "PluCode", "商品", 1, sw::ekPlain);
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
  try {
    // A numeric type refuses a text that is not a number (sw::Error) instead of splicing it into SQL.
    (void)sw::Literal(static_cast<int>(size % 30), condition);
  } catch (const sw::Error&) {
  }
  return 0;
}
