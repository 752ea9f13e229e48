// Feeds arbitrary texts to the explanation of the condition dialog's notation, the form in which saved
// conditions are stored on the server and read back by every client, over a class description with text,
// number, date, time, boolean, enumeration and look-up properties (and one without a field). sw::Error is the
// expected outcome of a damaged text; any other exception, a crash or a sanitizer report is a finding.
//
// What the explanation accepts goes on to the form, which puts it between brackets next to other conditions,
// and to the entity's translation: its quotes must be closed and its round brackets must pair up outside the
// quotes, or a stored text could reach past its brackets, and it must hold nothing a statement cannot. And a
// clause the dialog composes from any typed value must explain to that value, unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "OrderDesc.h"
#include "WhereNotation.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/TranslateWhere.h"

namespace {

bool Fill(sw::TSysClassDesc& d) {
  using sw::testing::AddOrderProp;
  sw::testing::FillOrders(d);  // text, number, date and time, enumeration, look-up by name
  AddOrderProp(d, "Checked", "审核", 22, sw::ekPlain);
  AddOrderProp(d, "Paid", "已付", 22, sw::ekEnum).EnumList = {"1-是", "0-否"};
  AddOrderProp(d, "Level", "级别", 11, sw::ekEnum).EnumList = {"1-高", "2-低"};
  AddOrderProp(d, "ShipDate", "发货日", 23, sw::ekPlain);
  AddOrderProp(d, "ShipTime", "发货时刻", 24, sw::ekPlain);
  AddOrderProp(d, "DepCode", "部门", 1, sw::ekLookup3).RefNameField = "";
  AddOrderProp(d, "Photo", "照片", 25, sw::ekPlain);
  AddOrderProp(d, "Stamp", "时间戳", 27, sw::ekPlain);
  AddOrderProp(d, "Memo", "备注", 128 + 2, sw::ekPlain);
  AddOrderProp(d, "", "合计", 13, sw::ekPlain);
  return true;
}

// The description, built once for the whole run.
const sw::TSysClassDesc& Orders() {
  static sw::TSysClassDesc desc;
  static const bool filled = Fill(desc);
  (void)filled;
  return desc;
}

// Quotes closed, round brackets outside quotes paired and never closed before they open, no control character
// outside the quotes and no zero byte anywhere (C interfaces of the databases end a statement there).
bool Sound(std::string_view sql) {
  bool quoted = false;
  long depth = 0;
  for (const char c : sql) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || (!quoted && byte < 0x20)) return false;
    if (c == '\'')
      quoted = !quoted;  // a doubled quote inside a value closes and opens again
    else if (!quoted && c == '(')
      ++depth;
    else if (!quoted && c == ')' && --depth < 0)
      return false;
  }
  return !quoted && depth == 0;
}

void Explain(std::string_view notation) {
  std::string sql;
  try {
    sql = sw::clientkit::ExplainNotation(Orders(), notation);
  } catch (const sw::Error&) {
    return;
  }
  if (!Sound(sql)) std::abort();
  sw::WhereLookups lookups;
  lookups.findRefKey = [](const sw::TSysPropDesc&, const std::string& name, std::string& key) {
    key = "k'" + name;
    return !name.empty();
  };
  try {
    // The entity's translation may still refuse a name that is no number for a numeric property.
    if (!Sound(sw::TranslateWhere(Orders(), sql, lookups).Sql)) std::abort();
  } catch (const sw::Error&) {
  }
}

// The dialog's clause of a typed value over the text property: explained, the value comes back as typed (only
// trimmed, as every text literal is), unless it holds a control character, which every condition refuses.
void Compose(std::string_view input) {
  if (input.empty()) return;
  const auto& ops = sw::clientkit::NotationOperators();
  const std::string& op = ops[static_cast<unsigned char>(input[0]) % ops.size()];
  const std::string_view value = input.substr(1);
  const std::string notation = sw::clientkit::ClauseNotation("单号", op, value);
  std::string expected;
  if (!sw::clientkit::OperatorTakesValue(op))
    expected = op == "为空" ? "OrderNo is null" : "OrderNo is not null";
  else if (op == "包含")
    expected = "OrderNo LIKE " + sw::QuotedStr("%" + std::string(value) + "%");
  else if (op == "不包含")
    expected = "not (OrderNo LIKE " + sw::QuotedStr("%" + std::string(value) + "%") + ")";
  else if (op == "开头是")
    expected = "OrderNo LIKE " + sw::QuotedStr(std::string(value) + "%");
  else
    expected = "OrderNo " + op + " " + sw::Literal(1, value);
  try {
    if (sw::clientkit::ExplainNotation(Orders(), notation) != expected) std::abort();
  } catch (const sw::Error&) {
    // Only a control character (other than a blank) in the typed value may be refused.
    if (std::none_of(value.begin(), value.end(), [](char c) {
          const auto code = static_cast<unsigned char>(c);
          return (code < 0x20 && c != ' ' && c != '\t' && c != '\r' && c != '\n') || code == 0x7F;
        }))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Explain(input);
  Compose(input);
  return 0;
}
