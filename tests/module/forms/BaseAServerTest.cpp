// The data form against a real application server with the demo data: the show sequence with the users'
// real rights and duties, entities of the demo classes, the related functions, the stock look-up and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/forms/UBaseA.h"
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

using apptest::AppServerTest;

// Counts close notifications across all forms of a test. SetUp resets it to 0, and the closing
// tests compare it with the number of forms that have told the host they closed.
int gClosed = 0;
// Has the close callback's signature. It receives the form's Tag but ignores it and only counts
// the call.
void CountClose(std::int32_t) {
  ++gClosed;
}

// A small screen over the demo classes: the class numbers are assigned in its show before the data form's
// show, as screens do; closing notifies the host as the query forms do.
class TestScreen : public TfrmBaseA {
 public:
  // The one grid is bound to DSMaster, so the master entity has a focusable view for the stock
  // look-up. The close callback is set here, so every TestScreen reports through CountClose. A
  // masterClass of 0 or below leaves the master unset at show.
  TestScreen(const std::string& funCode, std::int32_t masterClass) : masterClass_(masterClass) {
    SetFunCode(funCode);
    SetCloseCallback(&CountClose);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    grid = new TDBGridEh(body, "dgrdMaster");
    grid->SetDataSource(DSMaster);
    layout->addWidget(grid);
    setCentralWidget(body);
  }
  // The master class is assigned only when no master entity exists yet, so a master set by the
  // test is kept. It has to run before the base show, which then finds the master for its print
  // table and search.
  void FormShow() override {
    if (masterClass_ > 0 && MasterEntity() == nullptr) SetTableMasterID(masterClass_);
    TfrmBaseA::FormShow();
  }
  // The base close runs first, and the host is told afterwards with the form's Tag. When no
  // callback is set, nobody is told. The closing tests expect exactly one notification per closed
  // form, even when the form closes during its show.
  void FormClose() override {
    TfrmBaseA::FormClose();
    if (TCloseCallback cb = CloseCallback()) cb(static_cast<std::int32_t>(Tag()));
  }
  // Reads every row of the master class and re-evaluates the actions.
  void SearchAll() {
    // ASSERT_TRUE inside a void member returns from SearchAll only. The calling test goes on, but
    // it is already marked failed. The empty condition and order read every row.
    ASSERT_TRUE(MasterEntity()->SearchWhere("", "", 1, 0));
    MasterEntity()->First();
    // Runs after First, so the actions reflect the first record of the loaded rows. With the
    // cursor there, actFirst and actPrior are disabled in the tests' expectations.
    SetActionStatus();
  }
  // Returns the captions of the related-function submenu, sorted so that comparisons do not depend
  // on the order the server returned them. It returns an empty vector when the form has no such
  // submenu.
  std::vector<std::string> RefFunItems() const {
    std::vector<std::string> out;
    if (TMenuItem* sub = popMain->FindItem("mniRefFun"))
      for (QAction* a : sub->menu()->actions()) out.push_back(a->text().toStdString());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The grid is public so tests can focus it. Its Qt parent is the body widget, so it is freed
  // with the form, which DestructionUnbindsBeforeFreeing checks through a QPointer.
  TDBGridEh* grid;

 private:
  std::int32_t masterClass_;
};

// Each test runs once per backend name given at INSTANTIATE_TEST_SUITE_P.
class FormServerTest : public AppServerTest {
 protected:
  void SetUp() override {
    // Makes sure a QApplication exists before the server fixture and any widget are set up.
    test::QtApp();
    AppServerTest::SetUp();
    gClosed = 0;
  }
  void TearDown() override {
    // The link-info factory and the copy-data receiver are process-wide hooks whose lambdas
    // capture the test's locals by reference. Resetting them here keeps later tests from calling
    // into destroyed locals.
    SetQueryLinkInfoFactory(nullptr);
    SetCopyDataReceiver(0, nullptr);
    // Flushes deferred deletes so forms that freed themselves after closing are destroyed before
    // the server fixture tears down.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppServerTest::TearDown();
  }
  // Keeps the order of `names`, so expected lists must be written in that same order.
  std::vector<std::string> Enabled(TfrmBaseA& form, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& n : names)
      if (form.Action(n).isEnabled()) out.push_back(n);
    return out;
  }
};

// The order matters: Enabled returns names in this order, so every enabledAtFirst list below
// follows it.
const std::vector<std::string> kMatrix = {"actQuery",  "actAdd",   "actRefresh", "actFirst",
                                          "actPrior",  "actNext",  "actLast",    "actEdit",
                                          "actDelete", "actPrint", "actFind",    "actAccount"};

// Each case logs in again and sets DutyCode before the form is built, because the show reads both
// for the rights and the operate type.
TEST_P(FormServerTest, ShowWithTheUsersRightsAndDuties) {
  using V = std::vector<std::string>;
  struct Case {
    const char* user;
    const char* password;
    const char* duty;
    // These are the enabled actions after SearchAll, at the first record. That is why actFirst and
    // actPrior appear in no case.
    V enabledAtFirst;
  };
  const Case cases[] = {
      // admin: every right.
      {"admin",
       "admin",
       "",
       {"actQuery", "actAdd", "actRefresh", "actNext", "actLast", "actEdit", "actDelete", "actPrint",
        "actFind", "actAccount"}},
      // duty 1 holds 200201 with operate type "1": read-only.
      {"admin", "admin", "1", {"actQuery", "actRefresh", "actNext", "actLast", "actPrint", "actFind"}},
      // zhangsan's group may only look.
      {"zhangsan", "1234", "", {"actQuery", "actRefresh", "actNext", "actLast", "actFind", "actAccount"}},
  };
  for (const Case& c : cases) {
    Login(c.user, c.password, "127.0.0.1");
    SetStringByName("DutyCode", c.duty);
    // A stack form is used here because this function's show does not close the form, so nothing
    // frees it twice.
    TestScreen form("200201", 2002);
    form.show();
    ASSERT_TRUE(form.isVisible()) << c.user;
    // The operate type is expected to be "1" only for duty "1" and "0" otherwise.
    EXPECT_EQ(form.OperateType, std::string(c.duty) == "1" ? "1" : "0");
    ASSERT_NE(form.Right, nullptr);
    EXPECT_TRUE(form.Right->IsAccess);
    EXPECT_EQ(form.OperateStat(), msQuery);
    // The show registers exactly one print table, named MainCds, over the master entity.
    ASSERT_EQ(form.PrnTableList.size(), 1u);
    EXPECT_EQ(form.PrnTableList[0]->TableName, "MainCds");
    EXPECT_EQ(form.PrnTableList[0]->DataSet, form.MasterEntity());
    form.SearchAll();
    EXPECT_EQ(Enabled(form, kMatrix), c.enabledAtFirst) << c.user << " duty " << c.duty;
    // At the first record actPrior is disabled and its F9 shortcut is cleared, while the enabled
    // actNext keeps F10.
    EXPECT_EQ(form.Action("actPrior").ShortCutText(), "");
    EXPECT_EQ(form.Action("actNext").ShortCutText(), "F10");
    // The middle and the last record, reached with the form's own actions.
    EXPECT_TRUE(form.Action("actNext").Execute());
    // After one step from the first record, both directions being open implies at least three
    // master rows.
    EXPECT_TRUE(form.Action("actPrior").isEnabled() && form.Action("actNext").isEnabled());
    EXPECT_EQ(form.Action("actPrior").ShortCutText(), "F9");
    EXPECT_TRUE(form.Action("actLast").Execute());
    EXPECT_FALSE(form.Action("actNext").isEnabled() || form.Action("actLast").isEnabled());
    EXPECT_EQ(form.Action("actNext").ShortCutText(), "");
    // Both look-ups are enabled for every user because bQryLinkInfo starts true and
    // SetActionStatus enables them at each update.
    EXPECT_TRUE(form.Action("ActSelKcInfo").isEnabled() && form.Action("ActSelPluInfo").isEnabled());
    EXPECT_FALSE(form.Action("actColumn").isEnabled()) << "Tag 0 and not in the status table";
    // In the designed action table, actClose and actConvert are the two actions with Tag 1.
    EXPECT_TRUE(form.Action("actClose").isEnabled() && form.Action("actConvert").isEnabled());
    // No message box appears in any case, including the read-only duty and the restricted user.
    EXPECT_TRUE(sink.Boxes().empty());
  }
}

// The host's button style reaches the toolbars and image lists at show.
TEST_P(FormServerTest, HostButtonStyleAtShow) {
  struct Case {
    // The flags are strings because the host stores them as text; "1" switches a feature on.
    const char* showToolBar;
    const char* showCaptions;
    const char* largeIcons;
    int iconSize;
  };
  // The two cases flip every flag. LargeIcons "1" is expected to give 32-pixel image-list entries
  // and "0" 16-pixel ones.
  for (const Case& c : {Case{"1", "1", "0", 16}, Case{"0", "0", "1", 32}}) {
    SetStringByName("ShowToolBar", c.showToolBar);
    SetStringByName("ShowCaptions", c.showCaptions);
    SetStringByName("LargeIcons", c.largeIcons);
    TestScreen form("200201", 0);
    form.show();
    EXPECT_EQ(form.tlbBase->isVisible(), std::string(c.showToolBar) == "1");
    EXPECT_EQ(form.tlbBase->ShowCaptions(), std::string(c.showCaptions) == "1");
    EXPECT_EQ(form.imlBase->Width(), c.iconSize);
    EXPECT_EQ(form.imlBase->Height(), c.iconSize);
  }
}

TEST_P(FormServerTest, WithoutTheAccessRightTheFormClosesDuringShowAndTellsTheHostOnce) {
  Login("zhangsan", "1234", "127.0.0.1");
  // The form is made on the heap and watched by a QPointer because it deletes itself after
  // closing. A stack object would then be destroyed twice.
  QPointer<TestScreen> form = new TestScreen("200202", 2002);
  form->show();
  EXPECT_TRUE(form->ClosedDuringShow());
  EXPECT_FALSE(form->isVisible());
  // show created a native window, and that window too must end up hidden.
  ASSERT_NE(form->windowHandle(), nullptr);
  EXPECT_FALSE(form->windowHandle()->isVisible()) << "nothing of it stays on screen";
  EXPECT_EQ(gClosed, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull()) << "the form frees itself";
  // Deleting the form does not notify the host a second time; the count stays at 1.
  EXPECT_EQ(gClosed, 1);
  EXPECT_TRUE(sink.Boxes().empty()) << "closes silently";
}

// A server that cannot say the operation type: the error is shown and the form closes; nothing half built
// stays on screen.
TEST_P(FormServerTest, OperationTypeErrorShowsTheErrorAndClosesTheForm) {
  // With LoginId "0" the server cannot answer the operation type. The real value is restored right
  // after show, so the rest of the test and TearDown run with the real login.
  const std::string login = GetStringByName("LoginId");
  SetStringByName("LoginId", "0");
  QPointer<TestScreen> form = new TestScreen("200201", 0);
  form->show();
  SetStringByName("LoginId", login);
  EXPECT_FALSE(form->isVisible());
  // A window handle may never have been created. Only a created handle has to be hidden.
  EXPECT_FALSE(form->windowHandle() != nullptr && form->windowHandle()->isVisible());
  EXPECT_EQ(gClosed, 1);
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Error);
  // rfind with position 0 is a prefix test: the text must begin with the error prefix, and the
  // server's message follows.
  EXPECT_EQ(sink.Boxes()[0].text.rfind("发生错误:", 0), 0u) << sink.Boxes()[0].text;
  // Right still being null shows the show stopped before the rights were fetched.
  EXPECT_EQ(form->Right, nullptr) << "stopped before the rights";
}

TEST_P(FormServerTest, RelatedFunctionsOfTheFormForTheUserAndOrganisation) {
  using V = std::vector<std::string>;
  struct Case {
    const char* user;
    const char* password;
    const char* fun;
    V items;
  };
  // Items are "code-caption" strings listed in sorted order, because RefFunItems sorts. One case
  // draws on the user's own entries, one on the organisation's, and the last has none, so it has
  // no submenu at all.
  const Case cases[] = {
      {"admin", "admin", "200201", {"200203-监控用户", "200204-已删除用户查询"}},
      {"admin", "admin", "200202", {"200201-用户信息查询"}},
      {"zhangsan", "1234", "200202", {"200201-用户信息查询", "200205-已删除员工查询"}},  // his own
      {"lisi", "1234", "200202", {"200201-用户信息查询", "200203-监控用户"}},            // his organisation's
      {"admin", "admin", "200203", {}},
  };
  for (const Case& c : cases) {
    Login(c.user, c.password, "127.0.0.1");
    TestScreen form(c.fun, 0);
    // With IsRight false the action status ignores rights, so only the related-function menu
    // differs between the users.
    form.IsRight = false;
    form.show();
    EXPECT_EQ(form.RefFunItems(), c.items) << c.user << " " << c.fun;
    TMenuItem* sub = form.popMain->FindItem("mniRefFun");
    // The submenu exists exactly when there are items; an empty result creates no "mniRefFun"
    // entry.
    EXPECT_EQ(sub != nullptr, !c.items.empty());
    if (sub != nullptr) {
      EXPECT_EQ(sub->Caption(), "相关功能");
    }
    form.hide();
    form.show();  // shown again: one menu, not two
    EXPECT_EQ(form.RefFunItems(), c.items);
  }
  // A click sends "1:" + the code to the host window.
  Login("admin", "admin");
  std::vector<std::string> received;
  // The receiver stands for host window 77. Setting MainHandle to "77" points the form's messages
  // at it.
  SetCopyDataReceiver(
      77, [&](std::int64_t, std::uint32_t, const std::string& data) { received.push_back(data); });
  SetStringByName("MainHandle", "77");
  TestScreen form("200201", 0);
  form.IsRight = false;
  form.show();
  // Anything received during show is dropped, so only the click's message is compared.
  received.clear();  // the activation message, if any
  TMenuItem* sub = form.popMain->FindItem("mniRefFun");
  ASSERT_NE(sub, nullptr);
  for (QAction* a : sub->menu()->actions())
    if (a->text().startsWith("200204")) a->trigger();
  // The payload is "1:" plus the code plus a terminating NUL: 2 + 6 + 1 = 9 bytes, hence the
  // explicit length.
  EXPECT_EQ(received, std::vector<std::string>{std::string("1:200204\0", 9)});
  EXPECT_TRUE(sink.Boxes().empty());
}

// Records each ShowLinkInfo call as {class number, caption, condition} into a log it only
// references. The log must outlive every instance.
class CapturedLinkInfo : public IQueryLinkInfo {
 public:
  explicit CapturedLinkInfo(std::vector<std::vector<std::string>>& log) : log_(log) {}
  void ShowLinkInfo(std::int32_t classId, const std::string& caption, const std::string& condition) override {
    log_.push_back({std::to_string(classId), caption, condition});
  }

 private:
  std::vector<std::vector<std::string>>& log_;
};

// The stock look-up over the focused product grid: the right of function 180614, and a condition the
// server answers with the stock of the user's organisation and those below it.
TEST_P(FormServerTest, StockLookUpNeedsTheStockQueryRightAndFindsTheOrganisationTree) {
  std::vector<std::vector<std::string>> log;
  // The factory makes a new recorder per request, and every recorder writes into the same log.
  SetQueryLinkInfoFactory([&] { return std::make_unique<CapturedLinkInfo>(log); });
  struct Case {
    const char* user;
    const char* password;
    bool allowed;
  };
  for (const Case& c : {Case{"admin", "admin", true}, Case{"zhangsan", "1234", false}}) {
    Login(c.user, c.password, "127.0.0.1");
    // Log and boxes are cleared per case, so the counts below cover this user only.
    log.clear();
    sink.Clear();
    TestScreen form("200201", 8001);
    form.IsRight = false;
    form.show();
    form.SearchAll();  // the first product: PluCode P0001, PluId 1
    // GetPluWhere reads the focused grid, so the form is made active and the grid focused.
    // processEvents delivers the focus events before the check.
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form.grid->hasFocus());
    // The condition uses the product's PluId and ends in a space, so it can be joined to further
    // text.
    EXPECT_EQ(form.GetPluWhere(), "PluId='1' ");
    form.Action("ActSelKcInfo").Execute();
    // Without the stock query right, the user gets one prompt and no link form is asked for.
    if (!c.allowed) {
      ASSERT_EQ(sink.Boxes().size(), 1u) << c.user;
      EXPECT_EQ(sink.Boxes()[0].text, "当前用户没有库存查询权限！");
      EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Prompt);
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0][0], "18062");
    EXPECT_EQ(log[0][1], "查询商品库存信息");
    // The list form would search the stock class with it: product 1 is stocked in 0101, below 01.
    TSysClassEntity stock(18062);
    // The condition the link form received is run against class 18062, to show which
    // organisation's rows it selects.
    ASSERT_TRUE(stock.SearchWhere(log[0][2], "", 1, 0)) << log[0][2];
    EXPECT_EQ(apptest::Column(stock, "OrgCode"), std::vector<std::string>{"0101"});
    TSysClassEntity all(18062);
    // GetStockOrgWhere ends in "and ", so a condition is appended. Over the whole organisation
    // tree, the test expects three stock rows.
    ASSERT_TRUE(all.SearchWhere(form.GetStockOrgWhere() + "PluId>'0' ", "", 1, 0));
    EXPECT_EQ(all.RecordCount(), 3);
    // The product look-up opens class 8001.
    form.Action("ActSelPluInfo").Execute();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], (std::vector<std::string>{"8001", "查询商品基础资料", "PluId='1' "}));
    EXPECT_TRUE(sink.Boxes().empty());
  }
  // From organisation 0102 only its own stock is seen.
  Login("lisi", "1234");
  // A plain form is never shown here. Its stock condition comes from the logged-in session's
  // organisation alone.
  TfrmBaseA form;
  TSysClassEntity stock(18062);
  ASSERT_TRUE(stock.SearchWhere(form.GetStockOrgWhere() + "PluId>'0' ", "", 1, 0));
  EXPECT_EQ(apptest::Column(stock, "OrgCode"), std::vector<std::string>{"0102"});
}

TEST_P(FormServerTest, CloseQuestionWhileTheMasterIsBeingEdited) {
  // The form is kept on the heap behind a QPointer because an accepted close deletes it.
  QPointer<TestScreen> form = new TestScreen("200201", 2002);
  form->Setfrmcaption("用户");
  form->show();
  form->SearchAll();
  // close returns true when the form accepts closing. While browsing, no question is asked.
  EXPECT_TRUE(form->close()) << "browsing: no question";
  EXPECT_TRUE(sink.Boxes().empty());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());

  form = new TestScreen("200201", 2002);
  form->Setfrmcaption("用户");
  form->show();
  form->SearchAll();
  // Append puts the master into an unsaved state, which makes the close ask first.
  form->MasterEntity()->Append();
  // Queues the answer "No" for the next question box, so this close is refused and the form stays.
  sink.AnswerNo();
  EXPECT_FALSE(form->close());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "[用户] 窗口数据还没保存，确定关闭吗？");
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Question);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(gClosed, 1) << "only the first form closed";
  // Answering "Yes" accepts the close: the host is told and the count reaches 2.
  sink.AnswerYes();
  EXPECT_TRUE(form->close());
  EXPECT_EQ(gClosed, 2);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_P(FormServerTest, MasterListAndDetailsFollowTheMasterRecord) {
  TestScreen form("200201", 0);
  int ownScrolls = 0;
  // The replaced factory gives every entity the form creates its own AfterScroll handler. The test
  // then checks the form's own scroll handling does not displace it. ownScrolls outlives the
  // form's use of it.
  form.EntityClass = [&](std::int32_t id) {
    auto e = std::make_unique<TSysMasterDetail>(id);
    e->AfterScroll = [&](TClientDataSet&) { ++ownScrolls; };
    return e;
  };
  form.SetTableListID(2002);    // the users of ...
  form.SetTableMasterID(2001);  // ... each employee
  form.SetMasterKey("EmpId");
  form.SetDetailKey("EmpId");
  // A second list with the same name is refused, with a warning that repeats the name.
  EXPECT_TRUE(form.DoAddCDSToList(2002, "EmpId", "EmpId", "users"));
  EXPECT_FALSE(form.DoAddCDSToList(2002, "EmpId", "EmpId", "users"));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "users：已经存在");
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Warning);
  sink.Clear();
  EXPECT_EQ(form.ListEntity()->MasterKeyFields, "EmpId");
  // The list entity and the named detail list are both tied to the master entity, and DSList shows
  // the list entity.
  EXPECT_EQ(form.ListEntity()->Master(), form.MasterEntity());
  EXPECT_EQ(form.GetCDSList("users")->Master(), form.MasterEntity());
  EXPECT_EQ(form.DSList->DataSet(), form.ListEntity());
  form.IsRight = false;
  form.show();
  form.SearchAll();
  // Moving the master to E002 is expected to refill the list with that record's users through the
  // scroll handling.
  ASSERT_TRUE(form.MasterEntity()->Locate("EmpCode", Variant("E002")));  // 张三: users zhangsan and temp01
  EXPECT_GT(ownScrolls, 0) << "the entity's own handler still runs";
  std::multiset<std::string> users;
  for (const auto& u : apptest::Column(*form.ListEntity(), "UserCode")) users.insert(u);
  // A multiset makes the comparison independent of row order.
  EXPECT_EQ(users, (std::multiset<std::string>{"temp01", "zhangsan"}));
  EXPECT_EQ(form.GetCDSList("users")->RecordCount(), 2);
  // The host's parameter condition takes the master's values.
  Variant where("EmpCode=[EMPCODE] and x=[nothing]");
  form.ReplaceParamWhere(where);
  EXPECT_EQ(where, Variant("EMPCODE=E002 AND X=[NOTHING]"));
  // Switched off, the list stays where it is.
  form.IsAutoSearch = false;
  form.MasterEntity()->First();
  EXPECT_EQ(form.ListEntity()->RecordCount(), 2);
}

TEST_P(FormServerTest, NegativeClassNumbersAndTheWorkflowConditionAtShow) {
  TestScreen form("200201", 0);
  // A negative master class yields no master entity. The list accepts -5 and keeps the number,
  // since only -1 is ignored for the list.
  form.SetTableMasterID(-5);
  EXPECT_EQ(form.MasterEntity(), nullptr);
  form.SetTableListID(-5);  // only -1 is ignored for the list
  ASSERT_NE(form.ListEntity(), nullptr);
  EXPECT_EQ(form.ListEntity()->ClassID(), -5);
  // Messages from these calls are dropped, so they do not count later in the test.
  sink.Clear();

  TestScreen wfl("200201", 2002);
  wfl.IsRight = false;
  // The workflow block is zero-filled, with a length byte at kWflConditionOffset followed by the
  // condition text. For "UserCode='lisi'" that length byte is 15.
  std::vector<std::uint8_t> block(kWflBlockSize, 0);
  const std::string cond = "UserCode='lisi'";
  block[kWflConditionOffset] = static_cast<std::uint8_t>(cond.size());
  std::copy(cond.begin(), cond.end(), block.begin() + kWflConditionOffset + 1);
  wfl.SetWflData(Variant::Bytes(block));
  // The show applies the workflow condition to the master search, so only one user's row is read.
  wfl.show();
  EXPECT_EQ(apptest::Column(*wfl.MasterEntity(), "UserCode"), std::vector<std::string>{"lisi"});
}

// Freed with entities, grids bound to them and a closed master: nothing is left pointing at freed data.
TEST_P(FormServerTest, DestructionUnbindsBeforeFreeing) {
  // A unique_ptr lets the test destroy the form at a chosen point with reset.
  auto form = std::make_unique<TestScreen>("200201", 2002);
  form->SetTableListID(2002);
  form->IsRight = false;
  form->show();
  form->SearchAll();
  TDBGridEh* grid = form->grid;
  // The QPointer turns null when the grid is destroyed together with its form.
  QPointer<TDBGridEh> guard(grid);
  form.reset();
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(sink.Boxes().empty());
}

// Each test runs twice, once with "sqlite" and once with "postgres" as the parameter.
INSTANTIATE_TEST_SUITE_P(Backends, FormServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
