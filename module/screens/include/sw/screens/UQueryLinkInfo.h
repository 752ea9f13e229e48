#pragma once
// TfrmQueryLinkInfo: the read-only list of the records of another class under a condition (the products or
// the stock of the current product) that the product and stock commands of the data forms open. It keeps
// its own column layout per class, under the form's name + "dgrdSelect" + the class number.
//
//   RegisterQueryLinkInfo();  // the data forms' commands open this form from now on
//   ...
//   UnregisterQueryLinkInfo();
#include <QPushButton>
#include <cstdint>
#include <string>

#include "sw/forms/UBaseAA.h"
#include "sw/screens/Export.h"

namespace sw {

class SW_SCREENS_EXPORT TfrmQueryLinkInfo : public TfrmBaseAA {
  Q_OBJECT

 public:
  explicit TfrmQueryLinkInfo(TApplication* owner = nullptr);
  ~TfrmQueryLinkInfo() override;

  // ---- Components ----
  QWidget* pnlSelect = nullptr;
  TDBGridEh* dgrdSelect = nullptr;
  QWidget* pnlButton = nullptr;
  QPushButton* btnCancel = nullptr;

  // ---- Fields ----
  std::int32_t LinkClass = 0;
  std::string LinkCaption;
  std::string LinkCondition;

  // Shows the records of the class under the condition, modally; returns when the form closes. Errors while
  // it runs are swallowed (the form reports what it can itself).
  void ShowLinkInfo(std::int32_t classId, const std::string& caption, const std::string& condition);
  // The key of the grid's column layout: the form's name + "dgrdSelect" + the class number.
  std::string LayoutKey() const;

  // ---- Published handlers ----
  void FormShow() override;
  void FormClose() override;
  void btnCancelClick();
};

// The form's caption until ShowLinkInfo gives it the caller's.
inline constexpr const char* kLinkInfoCaption = "相关信息查询";

// Makes the data forms' product and stock commands open TfrmQueryLinkInfo (created owned by the module's
// application object, shown, and freed afterwards); Unregister... removes that again.
SW_SCREENS_EXPORT void RegisterQueryLinkInfo();
SW_SCREENS_EXPORT void UnregisterQueryLinkInfo();

}  // namespace sw
