#pragma once
// TfrmUserLogPos: the login positions of one user (class 2006), listed and edited in a modal list-and-edit
// screen opened from the user information. Every position added belongs to that user.
//
//   ShowLogPos("2");  // the positions of user 2, modally; returns when the screen closes
#include <string>

#include "sw/forms/UBaseAAA.h"
#include "sw/screens/Export.h"

namespace sw {

class TNkDBEdit;

class SW_SCREENS_EXPORT TfrmUserLogPos : public TfrmBaseAAA {
  Q_OBJECT

 public:
  explicit TfrmUserLogPos(TApplication* owner = nullptr);
  ~TfrmUserLogPos() override;

  // ---- Components ----
  TNkDBEdit* NkDBEdit1 = nullptr;  // "LoginPos"
  TNkDBEdit* NkDBEdit2 = nullptr;  // "Remark"

  // The user whose positions are shown.
  std::string LogPosUserID;

  // ---- Published handlers ----
  void FormShow() override;
  void FormClose() override;
  void AfterAdd() override;
};

// The caption of the positions screen.
inline constexpr const char* kLogPosCaption = "用户登录位置设置";
// Shown instead of opening the positions of a record that is no saved user.
inline constexpr const char* kNoSavedUser = "请先选择已保存的用户，再设置登录位置。";

// Opens the positions screen of a user modally (creating it, owned by the application object, when none is
// open) and returns when it closes. An id that is empty or not a number opens nothing: kNoSavedUser is shown.
SW_SCREENS_EXPORT void ShowLogPos(const std::string& userId);
// The open positions screen, or null.
SW_SCREENS_EXPORT TfrmUserLogPos* OpenLogPos();

}  // namespace sw
