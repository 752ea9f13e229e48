// The data form without a server: its designed actions and toolbar, the action status over local data sets,
// the host entries, the related-function click and the product and stock conditions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "sw/core/MessageSink.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/forms/UBaseA.h"
#include "sw/hostvars/HostVars.h"
#include "sw/session/NkRight.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ImageList.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/ToolBar.h"
#include "sw/workflow/WflMenuInterface.h"

namespace sw {
namespace {

// Clearing the session before and after each test keeps host variables set by SetStringByName from
// leaking between tests.
class BaseATest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    ClearSession();
  }
  void TearDown() override {
    // These global hooks may hold lambdas that capture the test's locals by reference, so they are
    // reset before those locals go away.
    SetCopyDataReceiver(0, nullptr);
    SetQueryLinkInfoFactory(nullptr);
    ClearSession();
  }
  RecordingMessageSink sink;
  // Members are initialised in declaration order and destroyed in reverse. The scope therefore
  // ends before the sink it points at is destroyed.
  ScopedMessageSink scoped{sink};
};

// A data set of `rows` records with the fields Code and PluCode.
std::unique_ptr<TClientDataSet> Rows(int rows) {
  // Rows(3) holds C1/ab1, C2/ab2 and C3/ab3, positioned at the first record. Rows(0) is an empty
  // set.
  auto ds = std::make_unique<TClientDataSet>();
  ds->AddFieldDef("Code", TFieldType::ftString, 20);
  ds->AddFieldDef("PluCode", TFieldType::ftString, 20);
  ds->CreateDataSet();
  for (int i = 1; i <= rows; ++i)
    ds->AppendRecord({Variant("C" + std::to_string(i)), Variant("ab" + std::to_string(i))});
  ds->First();
  return ds;
}

// Every right granted or none, as a rights object that asked no server.
std::unique_ptr<TNkRight> Rights(bool all) {
  // Empty arguments give a rights object filled only by the chained assignment below, with every
  // flag equal to `all`.
  auto r = std::make_unique<TNkRight>("", "", "");
  r->IsAccess = r->IsInsert = r->IsUpdate = r->IsDelete = r->IsQuery = r->IsPrint = r->IsConvert = all;
  return r;
}

// Returns the enabled subset in the order of `names`, so expected lists must follow that order.
std::vector<std::string> Enabled(TfrmBaseA& form, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names)
    if (form.Action(n).isEnabled()) out.push_back(n);
  return out;
}

TEST_F(BaseATest, DesignedActionsWithCategoriesCaptionsShortcutsAndTags) {
  struct Row {
    const char* name;
    const char* category;
    const char* caption;
    const char* shortcut;
    int tag;
  };
  // Rows are listed in creation order, because the loop compares row i with Actions()[i].
  const Row rows[] = {
      {"actConvert", "File", "数据格式转化", "", 1},
      {"actConvertToExcel", "File", "Excel文件格式", "", 0},
      {"actConvertToText", "File", "文本格式", "", 0},
      {"actConvertToHtml", "File", "HTML格式", "", 0},
      {"actConvertToOther", "File", "其它格式", "", 0},
      {"actConvertToRtf", "File", "rtf格式", "", 0},
      {"actConvertToCvs", "File", "cvs格式", "", 0},
      {"actPreview", "File", "预览", "", 0},
      {"actPrint", "File", "打印", "Ctrl+P", 0},
      {"actAdd", "Operate", "增加", "Ctrl+A", 0},
      {"actEdit", "Operate", "修改", "Ctrl+E", 0},
      {"actDelete", "Operate", "删除", "Ctrl+D", 0},
      {"actSave", "Operate", "保存", "Ctrl+S", 0},
      {"actCancel", "Operate", "取消", "", 0},
      {"actFirst", "Operate", "首条", "Ctrl+F", 0},
      {"actPrior", "Operate", "上条", "F9", 0},
      {"actNext", "Operate", "下条", "F10", 0},
      {"actLast", "Operate", "末条", "Ctrl+L", 0},
      {"actColumn", "Operate", "选择列", "", 0},
      {"actSort", "Operate", "排序", "", 0},
      {"actQuery", "Operate", "条件", "", 0},
      {"actFilt", "Operate", "过滤", "", 0},
      {"actFind", "Operate", "定位", "F3", 0},
      {"actClose", "File", "关闭", "", 1},
      {"actApply", "Assess", "申请", "", 0},
      {"actAssess", "Assess", "审批", "", 0},
      {"actAccount", "Assess", "入账", "F8", 0},
      {"actRefresh", "Operate", "刷新", "F5", 0},
      {"actRptDesign", "Operate", "设计打印格式", "", 0},
      {"actCopy", "Edit", "复制", "Ctrl+C", 0},
      {"actPaste", "Edit", "粘贴", "Ctrl+V", 0},
      {"actCut", "Edit", "剪切", "Ctrl+X", 0},
      {"ActRefer", "Assess", "提交", "", 0},
      {"ActCheck", "Assess", "转审", "", 0},
      {"actPrintSet", "File", "打印设置", "", 0},
      {"ActiReference", "Assess", "参照", "", 0},
      {"ActSelPluInfo", "Assess", "商品信息", "Ctrl+1", 0},
      {"ActSelKcInfo", "Assess", "库存信息", "F4", 0},
  };
  TfrmBaseA form;
  // The count is checked first, so the indexed loop cannot read past the action list.
  ASSERT_EQ(form.aclBase->ActionCount(), 38);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    TAction& a = *form.aclBase->Actions()[i];
    EXPECT_EQ(a.objectName().toStdString(), r.name);
    EXPECT_EQ(a.Category(), r.category) << r.name;
    EXPECT_EQ(a.Caption(), r.caption) << r.name;
    EXPECT_EQ(a.ShortCutText(), r.shortcut) << r.name;
    EXPECT_EQ(a.Tag(), r.tag) << r.name;
  }
  EXPECT_FALSE(form.Action("actRptDesign").isVisible());
  EXPECT_EQ(form.windowTitle().toStdString(), "frmBaseA");
  EXPECT_EQ(form.Tag(), 1);
  EXPECT_EQ(form.size(), QSize(734, 388));
  // -1 is the value meaning no class is set yet, for both the master and the list.
  EXPECT_EQ(form.GetTableMasterID(), -1);
  EXPECT_EQ(form.GetTableListID(), -1);
  EXPECT_EQ(form.SearchMasterID, 7);
  EXPECT_EQ(form.SearchListID, 8);
  EXPECT_TRUE(form.IsRight && form.bQryLinkInfo && form.AutoRank && form.IsAutoSearch);
  EXPECT_EQ(form.OperateStat(), msQuery);
  EXPECT_EQ(form.Navigator(), form.DSMaster);
  EXPECT_NE(form.popMain->FindItem("PopMPrintSet"), nullptr);
}

// The captions the form takes at every show from the shared caption table.
TEST_F(BaseATest, CaptionsAtShowComeFromTheCaptionTable) {
  struct Row {
    const char* name;
    const char* caption;
  };
  const Row rows[] = {{"actClose", "关闭"},   {"actFirst", "首条"},   {"actPrior", "上条"},
                      {"actNext", "下条"},    {"actLast", "最后"},    {"actPrint", "打印"},
                      {"actPreview", "预览"}, {"actRefresh", "刷新"}, {"actAdd", "增加"},
                      {"actEdit", "编辑"},    {"actDelete", "删除"},  {"actSave", "保存"},
                      {"actCancel", "取消"},  {"actColumn", "选择列"}};
  TfrmBaseA form;
  // The qualified call skips TfrmBaseA's own show, which would ask the server, and runs only the
  // base show that loads the captions. actLast and actEdit take table captions that differ from
  // their designed ones.
  form.TfrmBase::FormShow();  // the base form's show, which loads the captions
  for (const Row& r : rows) EXPECT_EQ(form.Action(r.name).Caption(), r.caption) << r.name;
}

TEST_F(BaseATest, ToolBarButtonsInOrderAndExtraSeparatorsHidden) {
  TfrmBaseA form;
  std::vector<std::string> names;
  for (TToolButton* b : form.tlbBase->Buttons()) names.push_back(b->objectName().toStdString());
  // Names beginning with tbtnB are the separators between button groups.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "tbtnClose", "tbtnBAdd", "tbtnadd", "tbtnedit", "tbtndele", "tbtnBSave", "tbtnsave",
                       "tbtncanc", "tbtnBPrint", "tbtnPrint", "tbtnPreview", "tbtnBRefresh", "tbtnRefresh",
                       "tbtnBFirst", "tbtnFirst", "tbtnPrior", "tbtnNext", "tbtnLast", "tbtnBClose"}));
  // These two are hidden by design, before any arrangement.
  EXPECT_FALSE(form.tlbBase->FindButton("tbtnFirst")->Shown());
  EXPECT_FALSE(form.tlbBase->FindButton("tbtnBSave")->Shown());
  // The print and preview buttons carry drop-down menus.
  EXPECT_EQ(form.tlbBase->FindButton("tbtnPrint")->menu(), form.PopMPrint);
  EXPECT_EQ(form.tlbBase->FindButton("tbtnPreview")->menu(), form.PopMPrev);
  // Without the navigation and refresh buttons their separators have nothing to separate.
  for (const char* action : {"actRefresh", "actPrior", "actNext", "actLast"})
    form.Action(action).setVisible(false);
  // ArrangeToolBar hides a separator whose group has no visible button. The add group still has
  // visible buttons, so its separator stays.
  form.ArrangeToolBar();
  EXPECT_FALSE(form.tlbBase->FindButton("tbtnBFirst")->IsVisibleOnBar());
  EXPECT_FALSE(form.tlbBase->FindButton("tbtnBRefresh")->IsVisibleOnBar());
  EXPECT_TRUE(form.tlbBase->FindButton("tbtnBAdd")->IsVisibleOnBar());
}

// The action matrix over empty, one-row and many-row data sets at the first, middle and last record.
TEST_F(BaseATest, ActionStatusFollowsRecordsPositionStateAndRights) {
  const std::vector<std::string> names = {
      "actQuery",   "actAdd",   "actRefresh", "actSave",    "actCancel", "actFirst",
      "actPrior",   "actNext",  "actLast",    "actEdit",    "actDelete", "actConvertToExcel",
      "actPreview", "actPrint", "actFind",    "actAccount", "actFilt",   "actPrintSet"};
  using V = std::vector<std::string>;
  // These are the actions enabled for any non-empty set while browsing with every right. Each case
  // adds the navigation actions that its position allows.
  const V all = {"actQuery",   "actAdd",   "actRefresh", "actEdit",    "actDelete", "actConvertToExcel",
                 "actPreview", "actPrint", "actFind",    "actAccount", "actFilt",   "actPrintSet"};
  // The vector is taken by value, so `all` itself is never changed.
  auto plus = [](V v, const V& more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  struct Case {
    int rows;
    const char* where;  // "first", "middle", "last"
    TOperateStat stat;
    V enabled;
  };
  // With one row, the position decides: after First the form offers next and last, and after Last
  // it offers first and prior. Adding and editing leave only save, cancel and print setup.
  const Case cases[] = {
      {0, "first", msQuery, {"actQuery", "actAdd", "actRefresh", "actFilt", "actPrintSet"}},
      {1, "first", msQuery, plus(all, {"actNext", "actLast"})},
      {1, "last", msQuery, plus(all, {"actFirst", "actPrior"})},
      {5, "first", msQuery, plus(all, {"actNext", "actLast"})},
      {5, "middle", msQuery, plus(all, {"actFirst", "actPrior", "actNext", "actLast"})},
      {5, "last", msQuery, plus(all, {"actFirst", "actPrior"})},
      {5, "middle", msAdd, {"actSave", "actCancel", "actPrintSet"}},
      {5, "middle", msEdit, {"actSave", "actCancel", "actPrintSet"}},
  };
  for (const Case& c : cases) {
    TfrmBaseA form;
    auto ds = Rows(c.rows);
    form.DSMaster->SetDataSet(ds.get());
    if (std::string(c.where) == "middle") ds->Next();
    if (std::string(c.where) == "last") ds->Last();
    form.Right = Rights(true);
    form.bQryLinkInfo = false;
    form.SetOperateStat(c.stat);
    // The expected list is rebuilt in the order of `names`, so case lists can be written in any
    // order.
    V expected;
    for (const auto& n : names)
      if (std::find(c.enabled.begin(), c.enabled.end(), n) != c.enabled.end()) expected.push_back(n);
    EXPECT_EQ(Enabled(form, names), expected) << c.rows << " rows at " << c.where << ", state " << c.stat;
    // F9 and F10 follow actPrior and actNext.
    EXPECT_EQ(form.Action("actPrior").ShortCutText(), form.Action("actPrior").isEnabled() ? "F9" : "");
    EXPECT_EQ(form.Action("actNext").ShortCutText(), form.Action("actNext").isEnabled() ? "F10" : "");
    // The data set is declared after the form and is destroyed first, so the source is detached
    // before that happens.
    form.DSMaster->SetDataSet(nullptr);
  }
}

TEST_F(BaseATest, RightsOperateTypeAndLinkInfoSwitches) {
  TfrmBaseA form;
  auto ds = Rows(3);
  form.DSMaster->SetDataSet(ds.get());
  // The middle record keeps navigation from affecting the actions checked below.
  ds->Next();
  // A right set without IsQuery: refresh, query, find and filter stay disabled although there are records.
  form.Right = Rights(true);
  form.Right->IsQuery = false;
  form.SetOperateStat(msQuery);
  for (const char* n : {"actRefresh", "actQuery", "actFind", "actFilt"})
    EXPECT_FALSE(form.Action(n).isEnabled()) << n;
  EXPECT_TRUE(form.Action("actEdit").isEnabled());
  // No rights at all: add follows only the insert right.
  form.Right = Rights(false);
  form.SetActionStatus();
  EXPECT_FALSE(form.Action("actAdd").isEnabled());
  // IsRight false: the same table without the rights.
  form.IsRight = false;
  form.SetActionStatus();
  for (const char* n : {"actAdd", "actEdit", "actDelete", "actRefresh", "actFind", "actPrint"})
    EXPECT_TRUE(form.Action(n).isEnabled()) << n;
  // The print setup right of the host; without IsRight it also needs records and browsing.
  SetStringByName("PrintSetRight", "0");
  form.SetActionStatus();
  EXPECT_FALSE(form.Action("actPrintSet").isEnabled());
  // Print setup is still off in the edit state while IsRight is false.
  SetStringByName("PrintSetRight", "1");
  form.SetOperateStat(msEdit);
  EXPECT_FALSE(form.Action("actPrintSet").isEnabled());
  // The state is still msEdit and the rights grant nothing. Turning IsRight on enables print
  // setup, so on that path the host flag alone suffices.
  form.IsRight = true;
  form.SetActionStatus();
  EXPECT_TRUE(form.Action("actPrintSet").isEnabled());
  // Apply, assess, refer and check: disabled while adding or editing, else left as they are.
  for (const char* n : {"actApply", "actAssess", "ActRefer", "ActCheck"})
    EXPECT_FALSE(form.Action(n).isEnabled());
  // The state is still msEdit here, which disables the four. Enabling apply by hand and returning
  // to msQuery shows the status update leaves it untouched.
  form.Action("actApply").setEnabled(true);
  form.SetOperateStat(msQuery);
  EXPECT_TRUE(form.Action("actApply").isEnabled());
  // Operate type "1" keeps add, edit, delete and account disabled whatever the rights.
  form.IsRight = false;
  form.OperateType = "1";
  form.SetActionStatus();
  for (const char* n : {"actAdd", "actEdit", "actDelete", "actAccount"})
    EXPECT_FALSE(form.Action(n).isEnabled()) << n;
  EXPECT_TRUE(form.Action("actFind").isEnabled());
  // bQryLinkInfo enables the two look-ups at every update.
  form.Action("ActSelPluInfo").setEnabled(false);
  form.SetActionStatus();
  EXPECT_TRUE(form.Action("ActSelPluInfo").isEnabled() && form.Action("ActSelKcInfo").isEnabled());
  form.DSMaster->SetDataSet(nullptr);
}

TEST_F(BaseATest, NavigationActionsMoveTheNavigatorAndAddEditSetTheState) {
  TfrmBaseA form;
  auto ds = Rows(3);
  form.DSMaster->SetDataSet(ds.get());
  // IsRight false lets the actions work without a rights object.
  form.IsRight = false;
  form.SetOperateStat(msQuery);
  EXPECT_TRUE(form.Action("actLast").Execute());
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_TRUE(form.Action("actPrior").Execute());
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_TRUE(form.Action("actAdd").Execute());
  EXPECT_EQ(form.OperateStat(), msAdd);
  // Execute returns false for a disabled action, and the cursor does not move.
  EXPECT_FALSE(form.Action("actFirst").Execute()) << "disabled while adding";
  EXPECT_TRUE(form.Action("actCancel").Execute());
  EXPECT_EQ(form.OperateStat(), msQuery);
  EXPECT_TRUE(form.Action("actEdit").Execute());
  EXPECT_EQ(form.OperateStat(), msEdit);
  EXPECT_TRUE(form.Action("actSave").Execute());
  EXPECT_EQ(form.OperateStat(), msQuery);
  form.DSMaster->SetDataSet(nullptr);
}

TEST_F(BaseATest, ReplaceWhereAndTheHostEntries) {
  // The field is named PLUCODE in upper case, yet [plucode] finds it, so field names match
  // regardless of case.
  TClientDataSet ds;
  ds.AddFieldDef("PLUCODE", TFieldType::ftString, 20);
  ds.AddFieldDef("Qty", TFieldType::ftInteger);
  ds.CreateDataSet();
  ds.AppendRecord({Variant("ab1"), Variant(std::int64_t{3})});
  struct Case {
    const char* text;
    const char* result;
  };
  // The whole text is upper-cased except the substituted values: ab1 stays lower case while 'x'
  // becomes 'X'. An unknown name stays bracketed, and the empty text stays empty.
  const Case cases[] = {
      {"code=[plucode]", "CODE=ab1"},
      {"[PluCode]='x' and q>[qty]", "ab1='X' AND Q>3"},
      {"[missing]", "[MISSING]"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The output starts non-empty to show ReplaceWhere overwrites it rather than appending.
    std::string result = "left over";
    TfrmBaseA::ReplaceWhere(&ds, c.text, result);
    EXPECT_EQ(result, c.result) << c.text;
  }
  std::string result = "x";
  // Without a data set, the result is cleared.
  TfrmBaseA::ReplaceWhere(nullptr, "a", result);
  EXPECT_EQ(result, "");

  TfrmBaseA form;  // no master entity: a text gives null, an empty one stays empty text, null stays null
  Variant v("code=[plucode]");
  form.ReplaceParamWhere(v);
  EXPECT_TRUE(v.IsNull());
  Variant empty((std::string()));
  form.ReplaceParamWhere(empty);
  EXPECT_EQ(empty, Variant(std::string()));
  Variant null = Variant::Null();
  form.ReplaceParamWhere(null);
  EXPECT_TRUE(null.IsNull());

  // A text value is copied into LinkWhere, and a null value empties it.
  form.SetLinkWhere(Variant("UserId=5"));
  EXPECT_EQ(form.LinkWhere, "UserId=5");
  form.SetLinkWhere(Variant::Null());
  EXPECT_EQ(form.LinkWhere, "");

  // "BillNo='7'" is 10 characters, so the length byte is 10 and the text follows it.
  std::vector<std::uint8_t> block(kWflBlockSize, 0);
  const std::string cond = "BillNo='7'";
  block[kWflConditionOffset] = static_cast<std::uint8_t>(cond.size());
  std::copy(cond.begin(), cond.end(), block.begin() + kWflConditionOffset + 1);
  form.SetWflData(Variant::Bytes(block));
  EXPECT_EQ(form.WflWhere, cond);
  // A null workflow value clears WflWhere.
  form.SetWflData(Variant::Null());
  EXPECT_EQ(form.WflWhere, "");
}

TEST_F(BaseATest, NegativeClassNumbersAndDuplicateDetailNames) {
  TfrmBaseA form;
  form.SetTableMasterID(-5);
  EXPECT_EQ(form.GetTableMasterID(), -5);
  EXPECT_EQ(form.MasterEntity(), nullptr);
  // Only -1 is ignored for the list, so no list entity exists.
  form.SetTableListID(-1);
  EXPECT_EQ(form.ListEntity(), nullptr);
  // A negative detail class is refused without a message, and the name is not registered.
  EXPECT_FALSE(form.DoAddCDSToList(-3, "", "", "lines"));
  EXPECT_EQ(form.GetCDSList("lines"), nullptr);
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(BaseATest, RequiredRuleMarksNamedProperties) {
  TSysClassEntity e(1);
  e.ClassDesc().AddProp().FieldName = "DepCode";
  e.ClassDesc().AddProp().FieldName = "OrgCode";
  TPropRequiredRule rule;
  // Segments are separated by ';'. Segments matching no field, whether blank or unknown, change
  // nothing, and only DepCode's property gets Required 1.
  rule.PropNames = " ;DepCode;;Nowhere; ";
  rule.Apply(e);
  EXPECT_EQ(e.ClassDesc().FindByFieldName("DepCode")->Required, 1);
  EXPECT_EQ(e.ClassDesc().FindByFieldName("OrgCode")->Required, 0);
  // The host's organisation access level asks for the department at creation.
  SetStringByName("OptionOrgAccLevel", "1");
  TfrmBaseA withLevel;
  EXPECT_EQ(withLevel.PropRequiredRule->PropNames, "DepCode");
  SetStringByName("OptionOrgAccLevel", "0");
  TfrmBaseA without;
  EXPECT_EQ(without.PropRequiredRule->PropNames, "");
}

// The host's icons: the default one at position 29 for every action, the named ones where the host has them.
TEST_F(BaseATest, ActionIconsFromTheHostWithTheDefaultWhereOneIsMissing) {
  // The process id keeps the temporary directory apart from other runs.
  const QString dir = QDir::tempPath() + "/sw_icons_" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(dir);
  for (const char* name : {"def", "add", "close"}) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir + "/" + name + ".png"));
  }
  SetStringByName("IconDir", dir.toStdString());
  // ButIcon29 names the default icon; add and close get their own files. ButIcon4 names a file
  // that does not exist.
  SetStringByName("ButIcon29", "def");
  SetStringByName("ButIcon3", "add");
  SetStringByName("ButIcon17", "close");
  SetStringByName("ButIcon4", "missing");
  // The local subclass exposes the protected LoadActionIcons through a using-declaration.
  struct IconForm : TfrmBaseA {
    using TfrmBaseA::LoadActionIcons;
  } form;
  form.LoadActionIcons();
  // Three images are loaded: the default at index 0, add at 1 and close at 2. Every action without
  // its own file, including the one whose file is missing, uses index 0.
  EXPECT_EQ(form.imlBase->Count(), 3);
  EXPECT_EQ(form.Action("actAdd").ImageIndex(), 1);
  EXPECT_EQ(form.Action("actClose").ImageIndex(), 2);
  for (const char* name : {"actEdit", "actConvert", "ActSelKcInfo", "actCopy"})
    EXPECT_EQ(form.Action(name).ImageIndex(), 0) << name;
  QDir(dir).removeRecursively();
}

// A related-function item sends "1:" and its code to the host window; nothing without a host window.
TEST_F(BaseATest, RelatedFunctionClickSendsTheCodeToTheHost) {
  std::vector<std::string> received;
  // The receiver stands for host window 4711, and every message is expected to be of kind 0.
  SetCopyDataReceiver(4711, [&](std::int64_t, std::uint32_t kind, const std::string& data) {
    EXPECT_EQ(kind, 0u);
    received.push_back(data);
  });
  TfrmBaseA form;
  TPopupMenu menu(nullptr, "m");
  // The caption has spaces around it. The code sent is the trimmed part before the dash, 200204.
  TMenuItem& item = menu.AddItem("i", nullptr, " 200204-已删除用户查询 ");
  form.RefFunClick(&item);
  EXPECT_TRUE(received.empty()) << "no MainHandle";
  SetStringByName("MainHandle", "4711");
  form.RefFunClick(&item);
  ASSERT_EQ(received.size(), 1u);
  // "1:200204" is 8 characters, and with the terminating NUL the payload is 9 bytes.
  EXPECT_EQ(received[0], std::string("1:200204\0", 9));
  SetStringByName("UserId", "2");
  SetStringByName("OrgCode", "0'1");
  TfrmBaseA user;
  user.SetFunCode("2002'01");
  // Single quotes are doubled: 2002'01 becomes '2002''01' and 0'1 becomes '0''1'. UserId goes in
  // unquoted as 2.
  EXPECT_EQ(
      user.GetRefFunWhere(),
      "FunCode='2002''01' and (OrgCode='*' or OrgCode='0''1') and (IsSysSet='1' or UserId=0 or UserId=2)");
}

// Joins class number, caption and condition with '|' into one log line per call.
class FakeLinkInfo : public IQueryLinkInfo {
 public:
  explicit FakeLinkInfo(std::vector<std::string>& log) : log_(log) {}
  void ShowLinkInfo(std::int32_t classId, const std::string& caption, const std::string& condition) override {
    log_.push_back(std::to_string(classId) + "|" + caption + "|" + condition);
  }

 private:
  std::vector<std::string>& log_;
};

// A form with a grid over a product data set, the grid focused.
class PluForm : public TfrmBaseA {
 public:
  // The form uses its own data source rather than DSMaster, so only the focused grid supplies the
  // product.
  explicit PluForm(TClientDataSet& ds) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    source = new TDBDataSource(this, "DSPlu");
    source->SetDataSet(&ds);
    grid = new TDBGridEh(body, "dgrdPlu");
    grid->SetDataSource(source);
    layout->addWidget(grid);
    setCentralWidget(body);
  }
  // Shown only for the focus: the base form's show (the data form's would ask the server).
  void FormShow() override { TfrmBase::FormShow(); }
  TDBDataSource* source;
  TDBGridEh* grid;
};

TEST_F(BaseATest, ProductConditionFromTheFocusedGridAndTheLinkFormFactory) {
  TClientDataSet ds;
  ds.AddFieldDef("PluCode", TFieldType::ftString, 20);
  ds.CreateDataSet();
  // The quote in the code checks that the product condition doubles it.
  ds.AppendRecord({Variant("P'1")});
  PluForm form(ds);
  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  form.grid->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(form.grid->hasFocus());
  EXPECT_EQ(form.GetPluWhere(), "PluCode='P''1' ");
  // No link form yet: the user is told, nothing else happens.
  form.ActSelPluInfoExecute();
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, std::string(kLinkInfoUnavailable) + "查询商品基础资料");
  std::vector<std::string> log;
  SetQueryLinkInfoFactory([&] { return std::make_unique<FakeLinkInfo>(log); });
  // Product look-ups go to class 8001 with the focused grid's condition.
  form.ActSelPluInfoExecute();
  EXPECT_EQ(log, std::vector<std::string>{"8001|查询商品基础资料|PluCode='P''1' "});
  // Nothing focused: no condition, nothing opens.
  form.grid->clearFocus();
  form.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(form.GetPluWhere(), "");
  form.ActSelPluInfoExecute();
  EXPECT_EQ(log.size(), 1u);
  form.source->SetDataSet(nullptr);
}

// The clipboard actions act on the focused control.
TEST_F(BaseATest, ClipboardActionsWorkOnTheFocusedEdit) {
  TClientDataSet ds;
  ds.AddFieldDef("Code", TFieldType::ftString, 20);
  ds.CreateDataSet();
  PluForm form(ds);
  auto* edit = new QLineEdit(form.centralWidget());
  form.centralWidget()->layout()->addWidget(edit);
  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(edit->hasFocus());
  edit->setText("abc");
  edit->selectAll();
  // Cut empties the field and puts "abc" on the clipboard. Two pastes give "abcabc", and copying
  // that text back and pasting it into the cleared field gives "abcabc" again.
  EXPECT_TRUE(form.Action("actCut").Execute());
  EXPECT_EQ(edit->text().toStdString(), "");
  EXPECT_TRUE(form.Action("actPaste").Execute());
  EXPECT_TRUE(form.Action("actPaste").Execute());
  EXPECT_EQ(edit->text().toStdString(), "abcabc");
  edit->selectAll();
  EXPECT_TRUE(form.Action("actCopy").Execute());
  edit->clear();
  EXPECT_TRUE(form.Action("actPaste").Execute());
  EXPECT_EQ(edit->text().toStdString(), "abcabc");
  form.source->SetDataSet(nullptr);
}

TEST_F(BaseATest, StockOrganisationConditionByDatabaseType) {
  // The organisation code is set before the form is built. The database type is switched
  // afterwards, and the results differ, so the type is read at each call.
  SetStringByName("OrgCode", "0'1");
  TfrmBaseA form;
  SetStringByName("NkDataBaseType", "1");
  // Type "1" gives the connect-by form over tOrgManage, with the code's quote doubled.
  EXPECT_EQ(form.GetStockOrgWhere(),
            "OrgCode in (select OrgCode from tOrgManage Start with OrgCode='0''1' connect by prior "
            "OrgCode=#PreOrgCode#) and  ");
  SetStringByName("NkDataBaseType", "0");
  // Other types give a recursive common table expression that also doubles the quote.
  const std::string portable = form.GetStockOrgWhere();
  EXPECT_EQ(portable.find("connect by"), std::string::npos);
  EXPECT_NE(portable.find("with recursive"), std::string::npos);
  EXPECT_NE(portable.find("OrgCode='0''1'"), std::string::npos);
  // ") and  " is 7 characters, so both forms end with the same text, ready for an appended
  // condition.
  EXPECT_EQ(portable.substr(portable.size() - 7), ") and  ");
}

}  // namespace
}  // namespace sw
