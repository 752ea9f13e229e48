/*
 * Turns the current time and variant values into the texts that both database backends store.
 * Dates use a single fixed layout, and booleans and numbers use fixed spellings.
 */
#include "DbValues.h"

#include <chrono>

#include "sw/core/DateTime.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"

namespace sw::appserver {

std::string NowText() {
  // Now() supplies the local time, which is formatted to whole seconds.
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string DbParamText(const Variant& v) {
  switch (v.Type()) {
    case VarType::Date:
      return FormatDateTime("yyyy-mm-dd hh:nn:ss", v.ToDateTime());
    case VarType::Boolean:
      // Booleans become "1" and "0", so they read back as integers.
      return v.ToBool() ? "1" : "0";
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
      return IntToStr(v.ToInt64());
    case VarType::Double:
      return FloatToStr(v.ToDouble());
    case VarType::Currency:
      return v.ToCurrency().ToString();
    default:
      // Text and any other type without a case here go through the variant's own ToString.
      return v.ToString();
  }
}

}  // namespace sw::appserver
