#pragma once
// TFrmEditButProp: the look-up dialog behind the ellipsis buttons of look-up properties. It opens the look-up
// class as an entity, lets the user search it by one of its properties and returns the chosen record's value
// of one property as text.
//
//   auto* dialog = new TFrmEditButProp();   // frees itself when closed
//   std::string value, second;
//   dialog->ShowForProp(prop, "", "", prop.EditKind, value, second);
#include <QPointer>
#include <memory>
#include <string>

#include "sw/dialogs/Export.h"
#include "sw/forms/UBase.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace sw {

class TDBDataSource;
class TDBGridEh;
class TStatusBar;
class TSysClassEntity;
struct TSysPropDesc;

inline constexpr const char* kContainsOperator = "包含";
inline constexpr const char* kContainsTextOnly = "只有字符型字段允许使用包含！";
// Shown when an edit-kind-4 property names a controlling property its class does not have.
inline constexpr const char* kNoControllingProp = "属性[%s]的控制属性%d不存在，无法选择数据。";

class SW_DIALOGS_EXPORT TFrmEditButProp : public TfrmBase {
  Q_OBJECT

 public:
  explicit TFrmEditButProp(TApplication* owner = nullptr);
  ~TFrmEditButProp() override;

  // Opened for a property: the look-up class and the returned property come from it. Errors are swallowed;
  // the outputs then stay as they were.
  void ShowForProp(TSysPropDesc& prop, const std::string& where, const std::string& columnFilter,
                   int editKind, std::string& resultText, std::string& resultText2);
  // Opened with class and property numbers.
  void ShowForLookup(std::int32_t classId, std::int32_t propId, const std::string& where,
                     const std::string& columnFilter, int editKind, std::string& resultText2,
                     std::string& resultText);

  bool ByNumber = false;
  TSysPropDesc* SourceProp = nullptr;
  int LookupKind = 0;
  std::string ColumnFilter;
  std::string LookupWhere;
  std::int32_t LookupClass = 0;
  std::int32_t ValueProp = 0;
  std::unique_ptr<TSysClassEntity> LookupEntity;
  std::string ResultText;
  std::string ResultText2;

  QGroupBox* GroupBox1 = nullptr;
  QComboBox* Cmbxm = nullptr;
  QComboBox* Cmbfh = nullptr;
  QLineEdit* EdtValue = nullptr;
  TDBGridEh* dgrdsearch = nullptr;
  QPushButton* BtbnAll = nullptr;
  QPushButton* Btbnsearch = nullptr;
  QPushButton* BtbnOk = nullptr;
  QPushButton* BtbnCancel = nullptr;
  TStatusBar* StatusBar = nullptr;
  TDBDataSource* DSTmp = nullptr;

  // ---- Published handlers ----
  void FormShow() override;
  void BtbnAllClick();
  void BtbnsearchClick();
  void BtbnOkClick();
  void BtbnCancelClick();
  void CmbfhChange();
  void CmbxmChange();

  // The condition of the search row: "[item]op'value'" or "[item] like '%value%' "; empty unless item,
  // operator and value are all given. Quotes in the value are doubled.
  std::string BuildLookupWhere() const;
  // The look-up class of a property opened with an edit kind; raises sw::Error when an edit-kind-4
  // property's controlling property does not exist.
  static std::int32_t LookupClassOf(const TSysPropDesc& prop, int editKind);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Shows the dialog modally; false when an error ended it.
  bool Run();
  void BuildColumns();
  void Search(const std::string& condition);
  void ShowCount();
};

}  // namespace sw
