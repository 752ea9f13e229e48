#pragma once
// TfrmBaseAAC: the read-only list form. A condition area (the generated condition panel and the free
// condition line with saved, temporary and linked conditions) lies above the result grid, with a tree view
// and a splitter at the left edge for descendants. Records are never added, edited or deleted here; screens
// add their own actions.
//
//   class TfrmQueryMoni : public TfrmBaseAAC {
//     void FormShow() override { SetTableMasterID(2007); TfrmBaseAAC::FormShow(); }
//   };
#include <string>

#include "sw/forms/UBaseAA.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class QWidget;

namespace sw {

class TPrintDBGridEh;
class TSplitter;

inline constexpr const char* kNoTableMasterID = "没有给TableMasterID付值";

class SW_QUERYFORM_EXPORT TfrmBaseAAC : public TfrmBaseAA {
  Q_OBJECT

 public:
  explicit TfrmBaseAAC(TApplication* owner = nullptr);
  ~TfrmBaseAAC() override;

  // ---- Components ----
  QTreeView* fcDBTreeView1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  QWidget* Panel1 = nullptr;
  QGroupBox* GBwhere = nullptr;
  QLabel* lbsearch = nullptr;
  QComboBox* Cmbsearch = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLineEdit* Edtsearch = nullptr;
  TDBGridEh* dgrdsearch = nullptr;
  TPrintDBGridEh* PDBGMain = nullptr;

  // ---- Fields ----
  bool WhereIsSQL = true;
  std::string TempWhere;
  std::string SearchFieldList;

  // ---- Published handlers ----
  void FormShow() override;
  void SpeedButton1Click();
  void actRefreshExecute() override;
  void FormClose() override;
  void CmbsearchChange();
  void actPreviewExecute() override;
  void actPrintExecute() override;
  // The first items of the print and preview menus print or preview the result grid.
  void PrintMenuClick(QObject* sender) override;
  void PreviewMenuClick(QObject* sender) override;
  void MenuItem2Click();
  void PopDbgridPopup();

 protected:
  void LoadCaptions() override;
  void AfterActionStatus() override;
};

}  // namespace sw
