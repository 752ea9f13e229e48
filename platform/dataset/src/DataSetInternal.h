#pragma once
// What the rooms of the client data set share: the "no row / no record" mark and the observer through which
// a detail follows its master.
#include <cstdint>
#include <string>
#include <vector>

#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw {

inline constexpr std::uint32_t kNone = UINT32_MAX;

// The detail's watch on its master: any change of the master's content, position or link fields makes the
// detail rebuild its view.
class TClientDataSet::MasterLink : public TDataLink {
 public:
  explicit MasterLink(TClientDataSet& detail) : detail_(detail) {}
  std::vector<std::string> masterFields, detailFields;

 protected:
  void DataSetChanged() override { detail_.MasterChanged(); }
  void DataSetScrolled() override { detail_.MasterChanged(); }
  void RecordChanged(TField* field) override {
    if (field == nullptr) {
      detail_.MasterChanged();
      return;
    }
    for (const auto& m : masterFields) {
      if (SameText(m, field->FieldName())) {
        detail_.MasterChanged();
        return;
      }
    }
  }

 private:
  TClientDataSet& detail_;
};

}  // namespace sw
