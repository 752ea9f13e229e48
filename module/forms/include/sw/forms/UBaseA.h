#pragma once
// TfrmBaseA: the data form, the form of every screen that shows entity data. It owns the toolbar and the
// action list with their captions and shortcuts, decides which actions are enabled from the operate state,
// the user's function rights and the current record, creates the entity data sets for the class numbers a
// screen assigns and links master and list, drives record navigation, asks before closing with unsaved
// changes, offers the host's related functions and the product and stock look-ups, and keeps the print
// tables the printing commands hand to a report.
//
//   class TfrmUsers : public TfrmBaseA {
//     void FormShow() override { SetTableMasterID(2002); TfrmBaseA::FormShow(); }
//   };
#include <QCloseEvent>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sw/data/SavedConditions.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/forms/Export.h"
#include "sw/forms/UBase.h"

namespace sw {

class TAction;
class TActionList;
class TDBDataSource;
class TDBGridEh;
class TImageList;
class TNkRight;
class TPopupMenu;
class TToolBar;

enum TOperateStat { msAdd, msEdit, msQuery, msDelete };

// Extra required properties: `PropNames` holds property field names separated by ";".
class SW_FORMS_EXPORT TPropRequiredRule {
 public:
  std::string PropNames;
  // Sets Required on every named property of the entity's class that exists (empty parts are skipped).
  void Apply(TSysClassEntity& entity) const;
};

// One table handed to a report: the master entity is registered at show as "MainCds" with kind 0.
struct SW_FORMS_EXPORT TPrnClientDataSet {
  TClientDataSet* DataSet = nullptr;
  std::string Filter;
  std::string TableName;
  std::int32_t Kind = 0;  // 1: a plain table; else a table of the function's entity tree
};

// The related-information list (product or stock) the look-ups open. The screens provide the form; until
// one is registered the look-ups tell the user that the list is not available.
class SW_FORMS_EXPORT IQueryLinkInfo {
 public:
  virtual ~IQueryLinkInfo() = default;
  // Shows the records of the class under the condition, modally.
  virtual void ShowLinkInfo(std::int32_t classId, const std::string& caption,
                            const std::string& condition) = 0;
};
using TQueryLinkInfoFactory = std::function<std::unique_ptr<IQueryLinkInfo>()>;
// Registers the factory (an empty one removes it) and returns the previous one.
SW_FORMS_EXPORT TQueryLinkInfoFactory SetQueryLinkInfoFactory(TQueryLinkInfoFactory factory);
// The message the look-ups show while no factory is registered.
inline constexpr const char* kLinkInfoUnavailable = "相关信息查询列表尚未提供，无法打开：";

// The fixed texts of the data form.
inline constexpr const char* kCloseQuestion = "[%s] 窗口数据还没保存，确定关闭吗？";
inline constexpr const char* kDetailExists = "：已经存在";
inline constexpr const char* kNoStockRight = "当前用户没有库存查询权限！";
inline constexpr const char* kRefFunMenuCaption = "相关功能";
inline constexpr const char* kStockFunCode = "180614";

// One row of the designed action list: name, category, caption, shortcut and Tag.
struct SW_FORMS_EXPORT TActionDesign {
  const char* Name;
  const char* Category;
  const char* Caption;
  const char* ShortCut;
  std::int64_t Tag;
};
// The 38 actions of the form in their designed order.
SW_FORMS_EXPORT const std::vector<TActionDesign>& BaseAActions();
// Icon positions (of the host's TButIcon record) of the actions that have one.
SW_FORMS_EXPORT const std::vector<std::pair<int, const char*>>& BaseAActionIcons();
// Position of the default icon in the host's TButIcon record.
inline constexpr int kDefaultIconPosition = 29;

class SW_FORMS_EXPORT TfrmBaseA : public TfrmBase {
  Q_OBJECT

 public:
  explicit TfrmBaseA(TApplication* owner = nullptr);
  // Runs FormDestroy: unbinds grids and data sources, then frees the entities.
  ~TfrmBaseA() override;

  // ---- Components ----
  TToolBar* tlbBase = nullptr;
  TActionList* aclBase = nullptr;
  TImageList* imlBase = nullptr;
  TDBDataSource* DSMaster = nullptr;
  TDBDataSource* DSList = nullptr;
  TPopupMenu* popMain = nullptr;
  TPopupMenu* PopMPrint = nullptr;
  TPopupMenu* PopMPrev = nullptr;
  // The action of that name (case-insensitive); raises sw::Error when there is none.
  TAction& Action(const std::string& name) const;

  // ---- Published properties ----
  bool bQryLinkInfo = true;
  std::string UserId;
  std::string OrgCode;
  std::string DepID;
  std::unique_ptr<TNkRight> Right;
  std::int32_t SearchMasterID = kSearchMasterID;
  std::int32_t SearchListID = 8;
  std::int32_t TableMasterType = 0;
  std::int32_t TableListType = 0;
  bool AutoRank = true;
  bool IsAutoSearch = true;
  std::vector<std::unique_ptr<TPrnClientDataSet>> PrnTableList;
  std::unique_ptr<TSysClassEntity> PrnFormat;
  bool PrnUseDefultPrinter = false;
  bool IsRight = true;
  std::string OperateType;
  TDBGridEh* PrnSelectDBGridEh = nullptr;
  std::unique_ptr<TPropRequiredRule> PropRequiredRule;

  int helpid() const { return helpid_; }
  void Sethelpid(int id);
  const std::string& frmcaption() const { return frmcaption_; }
  void Setfrmcaption(const std::string& caption);

  // Class numbers of the master and list entities; setting them creates the entities.
  std::int32_t GetTableMasterID() const { return tableMasterId_; }
  void SetTableMasterID(std::int32_t id);
  std::int32_t GetTableListID() const { return tableListId_; }
  void SetTableListID(std::int32_t id);
  std::int32_t GetTableMasterType() const { return TableMasterType; }
  std::int32_t GetTableListType() const { return TableListType; }
  const std::string& MasterKey() const { return masterKey_; }
  void SetMasterKey(const std::string& key);
  const std::string& DetailKey() const { return detailKey_; }
  void SetDetailKey(const std::string& key);
  TOperateStat OperateStat() const { return operateStat_; }
  void SetOperateStat(TOperateStat value);

  // ---- Entities ----
  // The class every entity of the form is created with (TSysMasterDetail unless a descendant says else).
  std::function<std::unique_ptr<TSysMasterDetail>(std::int32_t classId)> EntityClass;
  TSysMasterDetail* MasterEntity() const { return masterEntity_.get(); }
  TSysMasterDetail* ListEntity() const { return listEntity_.get(); }
  // Registers a further detail entity; false for a name already used (after a warning), a negative class
  // or a failure.
  bool DoAddCDSToList(std::int32_t classId, const std::string& masterKeys, const std::string& detailKeys,
                      const std::string& name);
  // The detail registered under that name, or null.
  TSysMasterDetail* GetCDSList(const std::string& name) const;
  const std::vector<std::string>& DetailNames() const { return detailNames_; }
  // Binds the four navigation actions to the data source.
  void uSetNavigator(TDBDataSource* source);
  TDBDataSource* Navigator() const { return navigator_; }

  // The condition with "[FIELD]" replaced by the entity's current values (the text upper-cased); empty when
  // the entity is absent or closed or the text is empty.
  static void ReplaceWhere(TClientDataSet* entity, const std::string& text, std::string& result);

  // ---- Host entries ----
  void ReplaceParamWhere(Variant& where) override;
  void SetLinkWhere(const Variant& where) override;
  void SetWflData(const Variant& data) override;

  // ---- Published handlers ----
  void FormShow() override;
  // Asks before closing while the master entity is being edited; `canClose` false keeps the form.
  virtual void FormCloseQuery(bool& canClose);
  // Closing frees the form (descendants add their own closing work).
  virtual void FormClose();
  virtual void SetActionStatus();
  // Whether the user's rights allow what `flag` names: always without IsRight, never without a rights object.
  bool HasRight(bool TNkRight::*flag) const;
  // The master's data changed, or another master record became current (field: the changed field or null);
  // empty here, for screens.
  virtual void DSMasterDataChange(TField* field) { (void)field; }
  virtual void MasterAfterScroll(TClientDataSet& dataSet);

  virtual void actApplyExecute() {}
  virtual void actAssessExecute() {}
  virtual void actAccountExecute() {}
  virtual void actConvertExecute() {}
  virtual void actConvertToExcelExecute() {}
  virtual void actConvertToTextExecute() {}
  virtual void actConvertToHtmlExecute() {}
  virtual void actConvertToOtherExecute() {}
  virtual void actPreviewExecute() {}
  virtual void actPrintExecute() {}
  virtual void actCloseExecute();
  virtual void actAddExecute();
  virtual void actEditExecute();
  virtual void actDeleteExecute() {}
  virtual void actSaveExecute();
  virtual void actCancelExecute();
  virtual void actFirstExecute();
  virtual void actPriorExecute();
  virtual void actNextExecute();
  virtual void actLastExecute();
  virtual void actColumnExecute() {}
  virtual void actSortExecute() {}
  virtual void actQueryExecute() {}
  virtual void actFiltExecute() {}
  virtual void actFindExecute() {}
  virtual void actRefreshExecute();
  virtual void actRptDesignExecute() {}
  virtual void actConvertToRtfExecute() {}
  virtual void actConvertToCvsExecute() {}
  virtual void ActReferExecute() {}
  virtual void ActiReferenceExecute() {}
  virtual void ActCheckExecute() {}
  virtual void actPrintSetExecute() {}
  virtual void ActSelKcInfoExecute();
  virtual void ActSelPluInfoExecute();

  // The related-function item's click: sends "1:" + its code to the host's main window.
  virtual void RefFunClick(QObject* sender);
  // The condition of the related functions of FunCode for the session's organisation and user.
  std::string GetRefFunWhere() const;
  // The product condition of the focused grid or data edit: "PluId='…' " or "PluCode='…' "; empty when
  // none has a current product.
  std::string GetPluWhere() const;
  // The organisation part of the stock condition: the session organisation and those below it.
  std::string GetStockOrgWhere() const;

  virtual void HideExtraSeparators(TToolBar& toolBar);
  virtual void ArrangeToolBar();
  virtual void GetCustomText(std::string& text) { text.clear(); }
  virtual void CustomHook() {}

  // Shows or hides the form; a form that decided during its show to close is closed before this returns.
  void setVisible(bool visible) override;

  // Whether the form closed itself during its show (no access right, or the operation type unreadable).
  bool ClosedDuringShow() const { return closedDuringShow_; }

 protected:
  void LoadCaptions() override;
  virtual void AfterActionStatus() {}
  virtual void BeforeDetailRefresh() {}
  virtual void AfterDetailRefresh() {}
  virtual void ApplyWflWhere(TSysClassEntity* entity);
  // Fills the print and preview menus (the printing commands provide it; empty here).
  virtual void BuildPrintMenus() {}
  virtual void BuildRefFunMenu(TPopupMenu& menu);
  // Fills the image list from the host's icons and gives every action its image.
  void LoadActionIcons();
  // Frees what the form holds, in order; run once, by the destructor.
  void FormDestroy();

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateActions();
  void CreateToolBar();
  std::unique_ptr<TSysMasterDetail> NewEntity(std::int32_t classId);
  void LinkListKeys();
  // Opens the related-information list through the registered factory.
  void ShowLinkInfo(std::int32_t classId, const std::string& caption, const std::string& condition);
  // Closes the form from its show: the window goes away once the show has ended.
  void CloseFromShow();

  std::int32_t tableMasterId_ = -1;
  std::int32_t tableListId_ = -1;
  std::string masterKey_;
  std::string detailKey_;
  TOperateStat operateStat_ = msQuery;
  int helpid_ = 0;
  std::string frmcaption_;
  std::unique_ptr<TSysMasterDetail> masterEntity_;
  std::unique_ptr<TSysMasterDetail> listEntity_;
  std::vector<std::unique_ptr<TSysMasterDetail>> detailList_;
  std::vector<std::string> detailNames_;
  // Entities replaced by a second assignment of a class number: kept until the form goes.
  std::vector<std::unique_ptr<TSysMasterDetail>> retired_;
  TDataSetNotifyEvent savedAfterScroll_;
  TDBDataSource* navigator_ = nullptr;
  bool closedDuringShow_ = false;
  bool destroyed_ = false;
};

}  // namespace sw
