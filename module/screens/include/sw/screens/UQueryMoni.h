#pragma once
// TfrmQueryMoni: the sessions the server reports as working in the system (class 2007), read-only, with the
// standard condition area.
#include "sw/forms/UBaseAAC.h"
#include "sw/screens/Export.h"

namespace sw {

class SW_SCREENS_EXPORT TfrmQueryMoni : public TfrmBaseAAC {
  Q_OBJECT

 public:
  explicit TfrmQueryMoni(TApplication* owner = nullptr);

  void FormShow() override;
};

}  // namespace sw
