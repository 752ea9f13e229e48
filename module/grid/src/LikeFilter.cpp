#include "sw/grid/LikeFilter.h"

#include "sw/dataset/ClientDataSet.h"

namespace sw {

bool TLikeFilter::Accepts(const std::string& text) const {
  // std::string compares its bytes as unsigned characters: byte order, case-sensitive.
  const int c = text.compare(Value);
  switch (Operator) {
    case loLess:
      return c < 0;
    case loLessOrEqual:
      return c <= 0;
    case loGreater:
      return c > 0;
    case loGreaterEqual:
      return c >= 0;
    case loEqual:
      return c == 0;
    case loContains:
      return text.find(Value) != std::string::npos;
    case loNotEqual:
      return c != 0;
    default:
      return false;
  }
}

bool TLikeFilter::FilterRecord(TClientDataSet& dataSet) const {
  // A filter test must not raise while the data set walks its records: a missing field passes nothing.
  const TField* field = dataSet.FindField(FieldName);
  return field != nullptr && Accepts(field->DisplayText());
}

void TLikeFilter::Attach(TClientDataSet& dataSet) {
  dataSet.SetOnFilterRecord([](TClientDataSet& ds) { return LikeFilter().FilterRecord(ds); });
}

TLikeFilter& LikeFilter() {
  static TLikeFilter instance;
  return instance;
}

}  // namespace sw
