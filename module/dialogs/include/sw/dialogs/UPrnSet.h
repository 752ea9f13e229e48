#pragma once
// TFrmPrnSet: the print format setup of one function. It lists the function's print formats (rows of class
// 1023), adds, edits, deletes and saves them, and opens the report engine's designer, preview or print for a
// format with the calling form's print tables.
//
//   auto* dialog = new TFrmPrnSet();            // frees itself when closed
//   dialog->ShowPrnSet(form->FunCode(), form->PrnTableList);
#include <memory>
#include <string>
#include <vector>

#include "sw/dialogs/Export.h"
#include "sw/forms/UBase.h"
#include "sw/forms/UBaseA.h"

class QGroupBox;
class QPushButton;

namespace sw {

class TDBCheckBoxEh;
class TDBDataSource;
class TDBEditEh;
class TDBGridEh;
class TDBMemo;
class TPageControl;
class TSysMasterDetailOverlap;
class TTabSheet;

// EditMode values.
inline constexpr int kPrnInserting = 0;
inline constexpr int kPrnEditing = 1;
inline constexpr int kPrnBrowsing = 2;

inline constexpr const char* kPrnSetCaption = "打印格式设置...";
inline constexpr const char* kConfirmDeleteFormat = "确定要删除吗？";

class SW_DIALOGS_EXPORT TFrmPrnSet : public TfrmBase {
  Q_OBJECT

 public:
  explicit TFrmPrnSet(TApplication* owner = nullptr);
  ~TFrmPrnSet() override;

  using TPrnTables = std::vector<std::unique_ptr<TPrnClientDataSet>>;

  // Shows the formats of the function modally with the print tables filtered to their Filter; every table's
  // own filter text and switch are given back afterwards, also when an error leaves the dialog.
  void ShowPrnSet(const std::string& funCode, TPrnTables& tables);

  std::string PrnFunCode;
  TPrnTables* PrnTables = nullptr;  // not owned
  std::vector<std::string> SavedFilters;
  std::vector<bool> SavedFiltered;
  std::unique_ptr<TSysMasterDetailOverlap> PrnFormats;
  int SerialCounter = 0;
  int EditMode = kPrnBrowsing;
  bool CanChangePage = true;

  TPageControl* PgBase = nullptr;
  TTabSheet* TbsSearch = nullptr;
  TTabSheet* TbsEdit = nullptr;
  TDBGridEh* dgrdEdit = nullptr;
  QGroupBox* GBEdit = nullptr;
  TDBEditEh* DBEditEh1 = nullptr;
  TDBEditEh* DBEditEh2 = nullptr;
  TDBEditEh* DBEditEh3 = nullptr;
  TDBEditEh* DBEditEh4 = nullptr;
  TDBEditEh* DBEditEh5 = nullptr;
  TDBCheckBoxEh* DBCBIsEnabled = nullptr;
  TDBCheckBoxEh* DBCBIsBill = nullptr;
  TDBCheckBoxEh* DBCBDefValue = nullptr;
  TDBMemo* DBMemo1 = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnPre = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnSet = nullptr;
  QPushButton* btnExit = nullptr;
  TDBDataSource* dsPrn = nullptr;

  // ---- Published handlers ----
  void FormShow() override;
  void FormDestroy();
  void btnExitClick();
  void btnAddClick();
  void btnEditClick();
  void btnSaveClick();
  void btnCancelClick();
  void btnDeleteClick();
  void btnSetClick();
  void btnPreClick();
  void btnPrintClick();
  bool FormCanResize() const { return false; }
  void PgBaseChanging(bool& allow) const { allow = CanChangePage; }

  // Stores the mode and sets the buttons' states by it.
  void SetEditMode(int mode);
  // The grid columns from the class description (list properties that are visible).
  void BuildPrnColumns();
  // After a row is inserted: the next serial number and the row's defaults.
  void InsertDefaults();
  // The ellipsis button of a grid column: the look-up dialog of its property.
  void EditButtonClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class ReportAction { Design, Preview, Print };
  void RunReport(ReportAction action);
  void SearchFormats();
  void ShowPage(TTabSheet* page, bool locked);
};

}  // namespace sw
