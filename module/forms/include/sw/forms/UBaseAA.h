#pragma once
// TfrmBaseAA: the query form, the base of every list screen. From the class description of its master
// entity it generates a panel of condition controls on an eight-column grid, the columns of a result grid
// (selection column, sum footer, the user's column restrictions) and the edit panel with its bound editors;
// it fills the list of saved conditions, describes the panel for print titles and turns the panel, the
// search edits and the user's organisation scope into condition texts for the entity's search.
//
//   class TfrmUsers : public TfrmBaseAA {
//     void FormShow() override {
//       SetTableMasterID(2002);
//       BuildConditionPanel(*MasterEntity(), *gbxCondition);
//       BuildGridColumns(*MasterEntity(), *dgrdsearch, true);
//       TfrmBaseAA::FormShow();
//     }
//   };
//   std::string where;
//   form.GetPanelWhere(where);
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sw/data/USysDict.h"
#include "sw/forms/UBaseA.h"
#include "sw/queryform/Export.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace sw {

class TClientDataSet;
class TDBEditEh;
class TMenuItem;
class TNkDBEdit;
class TPrintDBGridEh;
class TStatusBar;
class TTabSheet;
struct TSysPropDesc;

// Kind tags of the generated condition controls.
inline constexpr const char* kCtlCombo = "Tcombobox";
inline constexpr const char* kCtlEditBut = "TdbeditEhBut";
inline constexpr const char* kCtlNumber = "TDBNumberEditEh";
inline constexpr const char* kCtlDateRange = "TDateTimePicker";
inline constexpr const char* kCtlEdit = "Tedit";
inline constexpr const char* kCtlCheck = "TCheckBox";

// The fixed texts of the query form.
inline constexpr const char* kEmptyItem = "空";
inline constexpr const char* kEmptyCode = "null";
inline constexpr const char* kLinkCondition = "关联条件";
inline constexpr const char* kSelectTitle = "选择";
inline constexpr const char* kSelectField = "Is_Sel$";
inline constexpr const char* kFooterTotal = "合计：";
inline constexpr const char* kColumnRightLabel = "查询受限制的数据列权限";
inline constexpr const char* kColumnRightFailed = "查询用户受限制列权限失败: ";
inline constexpr const char* kDataError = "数据有错误！\r\n请查询系统或业务日志！";
inline constexpr const char* kYes = "是";
inline constexpr const char* kNo = "否";
inline constexpr const char* kNotFound = ":没有发现";
// Shown instead of offering a look-up property whose value property number cannot travel in a look-up
// number (a missing controlling property is refused with the look-up dialog's own message).
inline constexpr const char* kLookupPropMissing = "属性[%s]的取值属性%d超出范围，无法选择数据。";

// One condition item of the generated panel.
struct TSearchObject {
  QWidget* Control = nullptr;  // the input control (of a date range: the "from" editor)
  std::string Caption;         // display caption without "|"
  std::string FieldName;
  std::string ControlClass;  // one of the kCtl... tags
  std::uint8_t DataType = 0;
  QWidget* ToControl = nullptr;     // the "to" editor of a date range
  std::vector<std::string> Values;  // codes parallel to a combo box's items
  bool UseLike = false;
};

// Where the next generated control goes in its container.
struct TLayoutState {
  int RowHeight = 21;
  int LabelSpace = 21;
  int MarginX = 10;
  int MarginY = 10;
  int RowGap = 6;
  int ColGap = 4;
  int CharWidth = 0;
  int Units = 8;
  int UsableWidth = 0;
  int UsableHeight = 0;
  int UnitWidth = 0;
  int RowPitch = 48;
  int X = 10;
  int Y = 10;
};

// Range, decimals and display format of the number editor of a data type.
struct TNumberEditRule {
  double MaxValue = 0;  // the range is -MaxValue..MaxValue; 0: none
  int Decimals = 0;
  const char* DisplayFormat = "";
};
// The rule of DataType 11..20; none (all zero) for other codes.
SW_QUERYFORM_EXPORT TNumberEditRule NumberEditRule(int dataType);

class SW_QUERYFORM_EXPORT TfrmBaseAA : public TfrmBaseA {
  Q_OBJECT

 public:
  explicit TfrmBaseAA(TApplication* owner = nullptr);
  ~TfrmBaseAA() override;

  // ---- Components ----
  TStatusBar* StatusBar1 = nullptr;
  TPopupMenu* PopDbgrid = nullptr;
  std::unique_ptr<TClientDataSet> cdsStatus;

  // ---- Fields ----
  TLayoutState Layout;
  std::vector<std::unique_ptr<TSearchObject>> ConditionItems;
  std::string FormSaveText;
  std::string ExtraWhere;
  std::string PassText;
  std::string WflKeyFields;
  std::string OrgFields[3] = {"OrgCode", "ShOrgCode", "ChOrgCode"};
  std::string ScopeOrgCode;
  TClientDataSet* StatusDataSet = nullptr;
  std::uint8_t SearchQueryKind = 0;
  bool DblClickJump = true;
  bool DblClickEdit = false;
  std::unique_ptr<TSysMasterDetail> SavedConditions;
  bool GridButtonEditing = false;

  // ---- Condition panel and grid columns ----
  void InitLayout(QWidget& container);
  void BuildConditionPanel(TSysClassEntity& entity, QWidget& container);
  void AddConditionControl(TSysClassEntity& entity, TSysPropDesc& prop, QWidget& container);
  int ControlWidth(const TSysPropDesc& prop) const;
  // Places a control of width `width` at the next free position of the container (starting a row or
  // growing the container as needed) with its label above it; no label when `labelText` is empty.
  QLabel* PlaceControl(QWidget& container, QWidget& control, int width, const std::string& labelText);
  void BuildGridColumns(TSysClassEntity& entity, TDBGridEh& grid, bool colorFlag);
  // Fills `list` with the names of the saved conditions of the class (-1: the master class).
  void LoadSavedConditions(std::vector<std::string>& list, std::int32_t classId);
  // The data type class of the data layer (sw::TypeClass, with the enumeration TTypeClass).
  static int TypeClass(int dataType) { return sw::TypeClass(dataType); }
  static std::string CleanCaption(const std::string& text);
  // The look-up number of an edit-kind 2 or 4 property; raises sw::Error when the controlling property of an
  // edit-kind 4 property does not exist or the value property number does not fit (kLookupPropMissing).
  static std::int64_t LookupNumber(TSysClassEntity& entity, const TSysPropDesc& prop);

  // ---- Descriptions ----
  virtual void SelectLinkCondition(const std::string& caption, QComboBox& combo, QLineEdit& edit);
  virtual void GetExtraDescription(std::string& text) { text.clear(); }
  virtual void GetPanelDescription(std::string& text);
  virtual void GetEditorDescription(std::string& text);
  virtual void GetConditionDescription(std::string& text);

  // ---- Condition translation and organisation scope ----
  void GetGeneratedWhere(std::string& text);
  void GetEditorWhere(std::string& text);
  void GetEditorCondition(TNkDBEdit& editor, int controlType, std::string& text);
  void GetPanelWhere(std::string& text);
  virtual void GetOrgScopeWhere(TSysClassEntity* entity, std::string& text);
  static int DutyClass();
  int ShowWhereDialog(TSysClassEntity* entity, std::string& text, int& mode);
  int ExplainWhereText(TSysClassEntity* entity, std::string& text);

  // ---- Edit panel and bound editors ----
  void BuildEditPanel(TSysClassEntity& entity, QWidget& container);
  void AddEditControl(TSysClassEntity& entity, TSysPropDesc& prop, QWidget& container);
  void BindFormEditors();
  void CreateDefaultEditor(TNkDBEdit& edit);
  void CreateTypedEditor(TNkDBEdit& edit, int kind);
  QLabel* CreateEditorLabel(TNkDBEdit& edit, TSysPropDesc* prop);
  void EditButtonClick(TDBEditEh& edit);
  void BoundEditButtonClick(TDBEditEh& edit);
  virtual void GridEditButtonClick(TDBGridEh& grid);
  virtual void GridTextButtonClick(TDBGridEh& grid);
  // Swallows ";", "-" and "'" (key becomes 0); every other key passes.
  static void KeyCharFilter(QObject* sender, char32_t& key);
  void ReadServerValues(TSysMasterDetail& entity, const std::string& keyFieldName);
  // Splits a look-up number back into the class number and the property number.
  static void SplitLookupNumber(std::int64_t number, std::int32_t& refId, std::int32_t& refMode);

  // ---- Hooks of the actions (empty here) ----
  virtual void BeforeSave() {}
  virtual void BeforeAdd() {}
  virtual void BeforeDelete() {}
  virtual void BeforeEdit() {}
  virtual void AfterSave() {}
  virtual void AfterAdd() {}
  virtual void AfterDelete() {}
  virtual void AfterEdit() {}
  virtual void SaveData() {}
  virtual void AddData() {}
  virtual void CopyData() {}
  virtual void DeleteData() {}
  virtual void EditData() {}
  virtual void AfterDataChange() {}

  // ---- Grid commands, record actions, status line and grid printing ----
  void actConvertToExcelExecute() override;
  void actConvertToTextExecute() override;
  void actConvertToHtmlExecute() override;
  void actConvertToCvsExecute() override;
  void actConvertToRtfExecute() override;
  void actColumnExecute() override;
  void actFiltExecute() override;
  void actFindExecute() override;
  void actSaveExecute() override;
  void actAddExecute() override;
  void actEditExecute() override;
  void actDeleteExecute() override;
  void actRefreshExecute() override;
  void actCancelExecute() override;
  // Closes as the data form does, then tells the host once, with the form's Tag.
  void FormClose() override;
  // The grid the last grid pop-up menu was opened for; with `fallback`, when there is none, the first grid
  // of the form that takes the focus and uses that menu. Null when there is neither.
  TDBGridEh* ActionGrid(bool fallback) const;
  virtual void ShowStatus();
  void ShowRowNumber();
  // Prints (`print` set) or previews the grid of the print component with the form's header and footer.
  void PrintGrid(TPrintDBGridEh& printer, bool print);
  // Makes the columns and editors of the user's restricted properties read-only while adding or editing.
  void ApplyColumnRights();
  virtual void QueryWflStatus(std::string& keyFields, std::int32_t classId, const std::string& condition);
  virtual void SetColumnReadOnly(TDBGridEh& grid, const std::string& fieldName, bool readOnly);
  virtual void JumpToEditPage(TTabSheet* sheet, bool startEdit);

  // ---- Printing with the default print format ----
  // Clicks the item of the default format in PopMPrev (preview) or PopMPrint, or the menu's first item (the
  // grid's own print or preview) when the function has no default format.
  void PrintDefault(bool preview);
  // Exports through the default format (a warning when there is none).
  void ExportByDefaultFormat(const std::string& text1, const std::string& text2);

 protected:
  void LoadCaptions() override;
  void ApplyWflWhere(TSysClassEntity* entity) override;

 private:
  void CreatePopDbgrid();
  // The property of the data set's class bound to `fieldName`, or null.
  static TSysPropDesc* PropOfDataSet(TClientDataSet* dataSet, const std::string& fieldName);
  // The inner editor of a labelled edit: common placement and binding of both creators.
  void AdoptEditor(TNkDBEdit& edit, QWidget& editor, TSysPropDesc* prop);
  // Runs the property look-up dialog; the chosen text, empty when none.
  std::string LookupForProp(TSysPropDesc& prop, const std::string& where);
  // Exports the action grid with gridkit to form caption + grid name + extension.
  void ExportGrid(void (*exporter)(TDBGridEh&, const std::string&), const char* extension);
  // The end of every record action: data-change hook, status line, operation log entry.
  void FinishRecordAction(const std::string& logText);
  bool closeNotified_ = false;
};

}  // namespace sw
