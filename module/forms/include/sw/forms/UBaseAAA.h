#pragma once
// TfrmBaseAAA: the list and edit form. A search page holds the generated condition panel, the free condition
// line (saved conditions, the temporary condition of the condition dialog, the linked condition) and the
// read-only result grid; an edit page holds the generated editors of the current record. Adding or editing
// moves to the edit page and locks the pages until the record is saved or the change cancelled.
//
//   class TfrmLoginPos : public TfrmBaseAAA {
//     void FormShow() override { SetTableMasterID(2006); TfrmBaseAAA::FormShow(); }
//   };
#include <string>

#include "sw/forms/UBaseAA.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QWidget;

namespace sw {

class TPageControl;
class TPrintDBGridEh;
class TTabSheet;

// The texts of the list forms.
inline constexpr const char* kTempCondition = "临时";
inline constexpr const char* kCancelQuestion = "您确定要取消吗？";
inline constexpr const char* kNoTableID = "没有给TableID付值";
inline constexpr const char* kSearchFailed = "查询数据失败";
// The first character of a condition the condition dialog returns in its readable form.
inline constexpr char kReadableMarker = '\x01';

// The search condition of a list form: the panel's condition, the free condition in parentheses, the
// screen's extra condition and the organisation scope in parentheses, joined by " and " (empty parts left
// out; a scope alone stands without parentheses).
SW_QUERYFORM_EXPORT std::string ComposeListWhere(const std::string& panelWhere, const std::string& freeWhere,
                                                 const std::string& extraWhere,
                                                 const std::string& scopeWhere);

class SW_QUERYFORM_EXPORT TfrmBaseAAA : public TfrmBaseAA {
  Q_OBJECT

 public:
  explicit TfrmBaseAAA(TApplication* owner = nullptr);
  ~TfrmBaseAAA() override;

  // ---- Components ----
  TPageControl* Pagbase = nullptr;
  TTabSheet* TbsSearch = nullptr;
  QGroupBox* GBSearch = nullptr;
  QLabel* lbsearch = nullptr;
  QComboBox* Cmbsearch = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLineEdit* Edtsearch = nullptr;
  TDBGridEh* dgrdsearch = nullptr;
  TTabSheet* TbsEdit = nullptr;
  QScrollArea* SbBase = nullptr;
  QWidget* GBEdit = nullptr;
  TPrintDBGridEh* PrintDBGridEh1 = nullptr;

  // ---- Fields ----
  bool WhereIsSQL = true;
  std::string TempWhere;
  bool CanChangePage = true;

  // ---- Published handlers ----
  void FormShow() override;
  void actCancelExecute() override;
  void actRefreshExecute() override;
  void SpeedButton1Click();
  void FormClose() override;
  void PagbaseChanging(bool& allowChange);
  void CmbsearchChange();
  void actPreviewExecute() override;
  void actPrintExecute() override;
  // The first items of the print and preview menus print or preview the result grid.
  void PrintMenuClick(QObject* sender) override;
  void PreviewMenuClick(QObject* sender) override;
  void MenuItem2Click();
  void PopDbgridPopup();
  void dgrdsearchDblClick();

  // ---- Record operations ----
  void SaveData() override;
  void AddData() override;
  void CopyData() override;
  void DeleteData() override;
  void EditData() override;

 protected:
  void LoadCaptions() override;

 private:
  // Puts the edit page in front and unlocks its editors (adding, copying, editing), or back.
  void EnterEditPage();
  void LeaveEditPage();
};

}  // namespace sw
