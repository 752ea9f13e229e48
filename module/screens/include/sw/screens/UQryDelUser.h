#pragma once
// TfrmQryDelUser: the users marked inactive, listed with the standard condition area, and the purge that
// removes one of them for good on the server (with the user's login positions).
#include <string>

#include "sw/forms/UBaseAAC.h"
#include "sw/screens/Export.h"

namespace sw {

class TAction;
class TMenuItem;

class SW_SCREENS_EXPORT TfrmQryDelUser : public TfrmBaseAAC {
  Q_OBJECT

 public:
  explicit TfrmQryDelUser(TApplication* owner = nullptr);

  TAction* actDelUser = nullptr;
  TMenuItem* N1 = nullptr;

  void FormShow() override;
  void actDelUserExecute();
  // The statements that purge the user of that id: its login positions, then the user, both only while the
  // user is inactive (the id must be a whole number).
  static std::string PurgeStatements(const std::string& userId);

 protected:
  void AfterActionStatus() override;
};

}  // namespace sw
