#pragma once
// TfrmQryDelEmp: the employees marked inactive, listed with the standard condition area, and the purge that
// removes one of them for good on the server together with the employee's inactive users.
#include <string>

#include "sw/forms/UBaseAAC.h"
#include "sw/screens/Export.h"

namespace sw {

class TAction;
class TMenuItem;

class SW_SCREENS_EXPORT TfrmQryDelEmp : public TfrmBaseAAC {
  Q_OBJECT

 public:
  explicit TfrmQryDelEmp(TApplication* owner = nullptr);

  TAction* actDelEmp = nullptr;
  TMenuItem* N1 = nullptr;

  void FormShow() override;
  void actDelEmpExecute();
  // The statements that purge the employee of that id: the login positions of its inactive users, those
  // users, then the employee; the first two only while the employee is inactive, so that the users go
  // exactly when the employee goes (the id must be a whole number).
  static std::string PurgeStatements(const std::string& empId);

 protected:
  void AfterActionStatus() override;
};

}  // namespace sw
