#pragma once
// TLikeFilter: the row test behind a grid filter. It compares the display text of one field with a value,
// byte-wise and case-sensitive whatever the field's type (so "10" is less than "9").
//
// The module holds one instance (LikeFilter()); every data set filtered through it shares it, so the last
// filter set wins for all of them.
#include <cstdint>
#include <string>
#include "sw/grid/Export.h"

namespace sw {

class TClientDataSet;

// Operators, with the text that introduces each in a filter condition (kLikeOperatorTexts).
enum TLikeOperator : std::int16_t {
  loLess = 0,          // " < "
  loLessOrEqual = 1,   // " <= "
  loGreater = 2,       // " > "
  loGreaterEqual = 3,  // " >= "
  loEqual = 4,         // " = "
  loContains = 5,      // " 包含 "
  loNotEqual = 6,      // " <> "
};
inline constexpr const char* kLikeOperatorTexts[] = {" < ", " <= ", " > ", " >= ", " = ", " 包含 ", " <> "};
inline constexpr int kLikeOperatorCount = 7;

class SW_GRID_EXPORT TLikeFilter {
 public:
  std::string FieldName;
  std::string Value;
  std::int16_t Operator = loLess;

  // Whether a display text passes: compared with Value by Operator; any other operator code passes nothing.
  bool Accepts(const std::string& text) const;
  // The row test of a filtered data set (its current record is the candidate). A data set without the field
  // lets no row pass.
  bool FilterRecord(TClientDataSet& dataSet) const;
  // Makes the shared instance's row test the record filter of the data set.
  static void Attach(TClientDataSet& dataSet);
};

// The module's one instance.
SW_GRID_EXPORT TLikeFilter& LikeFilter();

}  // namespace sw
