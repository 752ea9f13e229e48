#pragma once
// TfrmLogQuery: the user operation analysis. A query form over the statistics the server prepares from its
// operation log (class 2216, operations per user and organisation), for all users or for one user chosen in
// its own selection bar; records are never edited here.
//
//   auto* form = new TfrmLogQuery(app);   // owned by the application object
//   form->show();                         // reads the users once
//   form->Action("actRefresh").trigger(); // the statistics of the chosen user
#include <memory>
#include <string>

#include "sw/forms/UBaseAA.h"
#include "sw/screens/Export.h"

class QComboBox;
class QFrame;
class QLabel;

namespace sw {

class TSysClassEntity;

class SW_SCREENS_EXPORT TfrmLogQuery : public TfrmBaseAA {
  Q_OBJECT

 public:
  explicit TfrmLogQuery(TApplication* owner = nullptr);
  ~TfrmLogQuery() override;

  // ---- Components ----
  QFrame* Panel1 = nullptr;
  QLabel* lblGrp = nullptr;
  QComboBox* QryType = nullptr;
  QLabel* lblUser = nullptr;
  QComboBox* cbUser = nullptr;
  TDBGridEh* dgrdsearch = nullptr;
  std::unique_ptr<TClientDataSet> QryTmp;

  // The users listed in cbUser, read at show and freed at close.
  std::unique_ptr<TSysClassEntity> UserEntity;

  // The search condition of a user item ("code-name"): "1=1" for the item of all users, else the user code
  // (the text before the first "-") as a quoted SQL literal.
  static std::string UserWhere(const std::string& itemText);

  // ---- Published handlers ----
  void FormShow() override;
  void FormClose() override;
  void actRefreshExecute() override;

 protected:
  void AfterActionStatus() override;
};

// The item of cbUser that stands for every user.
inline constexpr const char* kAllUsersItem = "<全部>";
// The single analysis type the server's statistics class delivers.
inline constexpr const char* kOrgAnalysisType = "组织分布分析";

}  // namespace sw
