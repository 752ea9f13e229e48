#pragma once
// TfrmUserInfo: the users of the client (class 2002) in the read-only list form, with the command "登录位置"
// that opens the login positions of the selected user (TfrmUserLogPos).
#include "sw/forms/UBaseAAC.h"
#include "sw/screens/Export.h"

namespace sw {

class TAction;
class TToolButton;

class SW_SCREENS_EXPORT TfrmUserInfo : public TfrmBaseAAC {
  Q_OBJECT

 public:
  explicit TfrmUserInfo(TApplication* owner = nullptr);
  ~TfrmUserInfo() override;

  // ---- Components ----
  TAction* actLogPos = nullptr;
  TToolButton* ToolButton1 = nullptr;

  // ---- Published handlers ----
  void FormShow() override;
  void actRefreshExecute() override;
  void actLogPosExecute();
};

}  // namespace sw
