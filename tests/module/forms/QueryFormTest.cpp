// The query form without a server: the condition texts of the panel and the search edits, the organisation
// scope by duty class and database form, the layout engine's pixel rules, the descriptions, the input filter,
// the look-up numbers, the number editors and the outside condition dialogs when their library is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/data/USysDict.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/dialogs/UGridButText.h"
#include "sw/forms/UBaseAA.h"
#include "sw/grid/ClientKit.h"
#include "sw/hostvars/HostVars.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"
#include "sw/ui/StatusBar.h"

namespace sw {
namespace {

class QueryFormTest : public ::testing::Test {
 protected:
  // SetUp makes sure the Qt application exists before any widget is built. It then clears the
  // session, so strings such as DutyCode set by an earlier test cannot reach this one.
  void SetUp() override {
    test::QtApp();
    ClearSession();
  }
  // TearDown puts the client kit library file back to empty, because one test points it at other
  // files, and clears the session for the next test.
  void TearDown() override {
    SetClientKitLibraryFile("");
    ClearSession();
  }
  // The sink records every message box shown during a test. scoped installs it and is declared
  // after it, since members are built in order and scoped takes a reference to sink.
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
};

// A class description built in code: table `table`, one property per field name (PropIds from 1).
TSysPropDesc& AddProp(TSysClassEntity& e, const std::string& field, int dataType, int dispIndex = 0) {
  // PropId is read after the property is added, so the first property of a class gets 1, the
  // second 2, and so on. DispIndex defaults to 0 unless the caller gives one.
  TSysPropDesc& p = e.ClassDesc().AddProp();
  p.PropId = e.ClassDesc().PropCount();
  p.FieldName = field;
  p.Caption = field;
  p.DataType = static_cast<std::uint8_t>(dataType);
  p.DispIndex = dispIndex;
  return p;
}

// A condition item over a control the test made.
TSearchObject& AddItem(TfrmBaseAA& form, const char* cls, const std::string& field, int dataType,
                       QWidget* control, QWidget* to = nullptr) {
  // The item is made on the heap and handed to the form's ConditionItems. The returned reference
  // therefore stays on the same object when later items are pushed, which lets callers set Values
  // or Caption after adding.
  auto item = std::make_unique<TSearchObject>();
  item->ControlClass = cls;
  item->FieldName = field;
  item->Caption = field;
  item->DataType = static_cast<std::uint8_t>(dataType);
  item->Control = control;
  item->ToControl = to;
  form.ConditionItems.push_back(std::move(item));
  return *form.ConditionItems.back();
}

// Adds the texts in order and selects `selected`. Tests use index 0 for the first item, which is
// often the 空 item.
QComboBox* Combo(QWidget* parent, const std::vector<std::string>& items, int selected) {
  auto* combo = new QComboBox(parent);
  for (const auto& s : items) combo->addItem(ui::ToQ(s));
  combo->setCurrentIndex(selected);
  return combo;
}

QLineEdit* Edit(QWidget* parent, const std::string& text) {
  auto* edit = new QLineEdit(parent);
  edit->setText(ui::ToQ(text));
  return edit;
}

// A null `iso` leaves the editor cleared, which the range tests use for an open end.
TDBDateTimeEditEh* Date(QWidget* parent, const char* iso) {
  auto* d = new TDBDateTimeEditEh(parent);
  if (iso == nullptr)
    d->Clear();
  else
    d->SetValue(QDate::fromString(iso, Qt::ISODate));
  return d;
}

// A form built without a server starts with no condition items and no messages. It has the default
// organisation field names at positions 0 and 2 and a three-panel status bar whose panel 1 is 238
// wide.
TEST_F(QueryFormTest, ConditionItemsExistEmptyFromCreation) {
  TfrmBaseAA form;
  EXPECT_TRUE(sink.Boxes().empty()) << "a form made without a server says nothing";
  EXPECT_TRUE(form.ConditionItems.empty());
  // The "x" seed shows that GetPanelWhere replaces its output rather than appending to it.
  std::string where = "x";
  form.GetPanelWhere(where);
  EXPECT_EQ(where, "");
  EXPECT_EQ(form.OrgFields[0], "OrgCode");
  EXPECT_EQ(form.OrgFields[2], "ChOrgCode");
  EXPECT_EQ(form.StatusBar1->PanelCount(), 3);
  EXPECT_EQ(form.StatusBar1->PanelWidth(1), 238);
}

// One panel item at a time: the condition text each gives, spaces included.
TEST_F(QueryFormTest, GeneratedWhereOfEachKindOfItem) {
  // Each case builds one item on a fresh form, with its controls as children of the panel, and
  // names the exact condition text expected.
  struct Case {
    const char* name;
    std::function<void(TfrmBaseAA&, QWidget*)> build;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"combo code 3 on a number",
       [](TfrmBaseAA& f, QWidget* p) {
         // Values run parallel to the combo items, so index 1 picks the code "3", not the shown
         // text "3-三". Data type 12 leaves the code unquoted, while type 1 in the next case quotes
         // it.
         AddItem(f, kCtlCombo, "FIELD", 12, Combo(p, {"空", "3-三"}, 1)).Values = {"null", "3"};
       },
       "FIELD=3"},
      {"combo code 3 on a text",
       [](TfrmBaseAA& f, QWidget* p) {
         AddItem(f, kCtlCombo, "FIELD", 1, Combo(p, {"空", "3-三"}, 1)).Values = {"null", "3"};
       },
       "FIELD='3'"},
      {"combo item 空 gives nothing",
       [](TfrmBaseAA& f, QWidget* p) {
         // Index 0 has the value "null", which the form treats as no condition at all.
         AddItem(f, kCtlCombo, "FIELD", 1, Combo(p, {"空", "3-三"}, 0)).Values = {"null", "3"};
       },
       ""},
      {"combo code with a quote doubles it",
       [](TfrmBaseAA& f, QWidget* p) {
         AddItem(f, kCtlCombo, "FIELD", 1, Combo(p, {"空", "O'K"}, 1)).Values = {"null", "O'K"};
       },
       "FIELD='O''K'"},
      {"text with like",
       [](TfrmBaseAA& f, QWidget* p) { AddItem(f, kCtlEditBut, "FIELD", 1, Edit(p, "ab")).UseLike = true; },
       "FIELD Like ab_%"},
      {"text without like",
       [](TfrmBaseAA& f, QWidget* p) { AddItem(f, kCtlEdit, "FIELD", 1, Edit(p, "ab")); }, "FIELD=ab"},
      {"blank text gives nothing",
       [](TfrmBaseAA& f, QWidget* p) { AddItem(f, kCtlEdit, "FIELD", 1, Edit(p, "  ")); }, ""},
      {"number", [](TfrmBaseAA& f, QWidget* p) { AddItem(f, kCtlNumber, "FIELD", 13, Edit(p, "12.5")); },
       "FIELD=12.5"},
      {"date range",
       [](TfrmBaseAA& f, QWidget* p) {
         // The to-date is pushed to 23:59:59 so that the whole last day falls inside the range.
         // The from-date keeps no time.
         AddItem(f, kCtlDateRange, "FIELD", 23, Date(p, "2009-01-01"), Date(p, "2009-01-31"));
       },
       "FIELD between '2009-01-01' and '2009-01-31 23:59:59'"},
      {"equal dates keep the between form",
       [](TfrmBaseAA& f, QWidget* p) {
         // Data type 21 is handled like 23 here. Equal ends still give a between over the one day,
         // never an equality.
         AddItem(f, kCtlDateRange, "FIELD", 21, Date(p, "2009-01-01"), Date(p, "2009-01-01"));
       },
       "FIELD between '2009-01-01' and '2009-01-01 23:59:59'"},
      {"only from",
       [](TfrmBaseAA& f, QWidget* p) {
         // With only one end set, the condition becomes a one-sided comparison: >= for a
         // from-date, <= with the end-of-day time for a to-date.
         AddItem(f, kCtlDateRange, "FIELD", 23, Date(p, "2009-01-01"), Date(p, nullptr));
       },
       "FIELD >= '2009-01-01'"},
      {"only to",
       [](TfrmBaseAA& f, QWidget* p) {
         AddItem(f, kCtlDateRange, "FIELD", 23, Date(p, nullptr), Date(p, "2009-01-31"));
       },
       "FIELD <= '2009-01-31 23:59:59'"},
      {"no dates",
       [](TfrmBaseAA& f, QWidget* p) {
         AddItem(f, kCtlDateRange, "FIELD", 23, Date(p, nullptr), Date(p, nullptr));
       },
       ""},
      {"checked",
       [](TfrmBaseAA& f, QWidget* p) {
         // A check box always gives a quoted '1' or '0'. Unlike blank text, an unchecked box still
         // produces a condition.
         auto* c = new QCheckBox(p);
         c->setChecked(true);
         AddItem(f, kCtlCheck, "FIELD", 22, c);
       },
       "FIELD='1'"},
      {"unchecked", [](TfrmBaseAA& f, QWidget* p) { AddItem(f, kCtlCheck, "FIELD", 22, new QCheckBox(p)); },
       "FIELD='0'"},
  };
  // A new form and panel for each case keeps the items of earlier cases out of the text.
  for (const Case& c : cases) {
    TfrmBaseAA form;
    QWidget panel;
    c.build(form, &panel);
    std::string where;
    form.GetGeneratedWhere(where);
    EXPECT_EQ(where, c.expected) << c.name;
  }
}

// A master (tMaster, key BillNo) and a detail (tLine, key BillNo;LineNo) with a search edit on each.
struct MasterDetail {
  // Two classes, 9001 and 9002. Their data types (14 amount, 23 date, 22 flag, 11 line number)
  // drive the quoting and forms seen in the editor tests.
  TSysMasterDetail master{9001};
  TSysMasterDetail detail{9002};
  TDBDataSource masterSource;
  TDBDataSource detailSource;
  MasterDetail() {
    master.ClassDesc().Rec().TableName = "tMaster";
    AddProp(master, "BillNo", 1).IsKey = 1;
    AddProp(master, "Amount", 14);
    AddProp(master, "BillDate", 23);
    AddProp(master, "Closed", 22);
    detail.ClassDesc().Rec().TableName = "tLine";
    AddProp(detail, "BillNo", 1).IsKey = 1;
    AddProp(detail, "LineNo", 11).IsKey = 1;
    AddProp(detail, "PluCode", 1);
    // Linking the detail under the master is what makes detail editors build an exists subquery in
    // DetailEditorsSearchThroughTheirMaster.
    master.AddDetail("1", &detail);
    // The sources give search edits a route from their field name to the class description and its
    // table name.
    masterSource.SetDataSet(&master);
    detailSource.SetDataSet(&detail);
  }
};

// A search edit of the form bound to `field` of `source`, with `inner` as its editor.
TNkDBEdit& SearchEdit(TfrmBaseAA& form, TDBDataSource& source, const std::string& field, TControlType type,
                      QWidget* inner, const std::string& label = "") {
  // issearch marks the edit as one that adds to the panel condition. The inner editor is
  // reparented to the form, so Qt deletes it together with the form.
  auto* edit = new TNkDBEdit(&form);
  edit->issearch = true;
  edit->ControlType = type;
  edit->LabelCaption = label;
  edit->Link().SetDataSource(&source);
  edit->Link().SetFieldName(field);
  inner->setParent(&form);
  edit->SetAobject(inner);
  return *edit;
}

// The editor conditions are qualified with the master's table name. Quoting and form follow both
// the control type and the field's data type.
TEST_F(QueryFormTest, EditorConditionsByControlTypeAndClass) {
  struct Case {
    const char* field;
    TControlType type;
    std::function<QWidget*()> inner;
    std::string expected;
  };
  // A combo on Amount (type 14) is unquoted and BillNo is quoted. A blank combo gives nothing. A
  // date typed into an edit becomes a whole-day between with a trailing space, and unparsable
  // "soon" gives nothing. Nklist quotes even empty text, Nkeditbut quotes a number, and Nkdefault
  // gives no condition.
  const std::vector<Case> cases = {
      {"Amount", Nkcombobox, [] { return Combo(nullptr, {"12"}, 0); }, "tMaster.Amount=12"},
      {"BillNo", Nkcombobox, [] { return Combo(nullptr, {"A1"}, 0); }, "tMaster.BillNo='A1'"},
      {"BillNo", Nkcombobox, [] { return Combo(nullptr, {" "}, 0); }, ""},
      {"Amount", Nkedit, [] { return Edit(nullptr, "7"); }, "tMaster.Amount=7"},
      {"BillDate", Nkedit, [] { return Edit(nullptr, "2009-01-05"); },
       "tMaster.BillDate between '2009-01-05 00:00:00' and '2009-01-05 23:59:59' "},
      {"BillDate", Nkedit, [] { return Edit(nullptr, "soon"); }, ""},
      {"BillNo", Nkedit, [] { return Edit(nullptr, "O'K"); }, "tMaster.BillNo='O''K'"},
      {"Closed", Nkedit,
       [] {
         // The check box has no parent yet; SearchEdit reparents it to the form.
         auto* c = new QCheckBox("x");
         c->setChecked(true);
         return c;
       },
       "tMaster.Closed='1' "},
      {"Amount", Nklist, [] { return Edit(nullptr, ""); }, "tMaster.Amount=''"},
      {"Amount", Nkeditbut, [] { return Edit(nullptr, "5"); }, "tMaster.Amount='5'"},
      {"BillNo", Nkdefault, [] { return Edit(nullptr, "A1"); }, ""},
  };
  // One master-detail pair serves every case, while each case gets its own form and editors.
  MasterDetail md;
  for (const Case& c : cases) {
    TfrmBaseAA form;
    TNkDBEdit& edit = SearchEdit(form, md.masterSource, c.field, c.type, c.inner());
    // The "x" seed proves that an empty result overwrites the output.
    std::string where = "x";
    form.GetEditorCondition(edit, edit.ControlType, where);
    EXPECT_EQ(where, c.expected) << c.field << " type " << c.type;
  }
}

// A search edit over a detail field becomes an exists subquery on the detail table. Master keys
// are paired with detail keys in order, and each detail side is wrapped in # marks.
TEST_F(QueryFormTest, DetailEditorsSearchThroughTheirMaster) {
  MasterDetail md;
  TfrmBaseAA form;
  TNkDBEdit& edit = SearchEdit(form, md.detailSource, "PluCode", Nkedit, Edit(nullptr, "P1"));
  std::string where;
  // Key fields of both sides: one master key against the first of the two detail keys does not pair up.
  form.GetEditorCondition(edit, Nkedit, where);
  EXPECT_EQ(where, "");
  // With one detail key set, the single master key BillNo pairs with it and the subquery appears.
  md.detail.DetailKeyFields = "BillNo";
  form.GetEditorCondition(edit, Nkedit, where);
  EXPECT_EQ(where,
            "exists( select * from tLine where tMaster.BillNo= #tLine.BillNo# and tLine.PluCode='P1')");
  // The pairing goes by position, not by name: BillNo meets BillNo and Amount meets LineNo.
  md.detail.MasterKeyFields = "BillNo;Amount";
  md.detail.DetailKeyFields = "BillNo;LineNo";
  form.GetEditorCondition(edit, Nkedit, where);
  EXPECT_EQ(
      where,
      "exists( select * from tLine where tMaster.BillNo= #tLine.BillNo# and tMaster.Amount= #tLine.LineNo# "
      "and tLine.PluCode='P1')");
}

// Panel items come first, in the order they were added, then the search edits, all joined with "
// and ". Edits whose issearch is off are left out.
TEST_F(QueryFormTest, PanelAndEditorsJoinInOrder) {
  MasterDetail md;
  TfrmBaseAA form;
  QWidget panel;
  AddItem(form, kCtlEdit, "A", 1, Edit(&panel, "x"));
  AddItem(form, kCtlNumber, "B", 11, Edit(&panel, "2"));
  SearchEdit(form, md.masterSource, "BillNo", Nkedit, Edit(nullptr, "Z"));
  TNkDBEdit& notSearch = SearchEdit(form, md.masterSource, "Amount", Nkedit, Edit(nullptr, "9"));
  // Turning issearch off after creation is enough to keep Amount=9 out of the text.
  notSearch.issearch = false;
  std::string where;
  form.GetPanelWhere(where);
  EXPECT_EQ(where, "A=x and B=2 and tMaster.BillNo='Z'");
  // With no panel items, the editor text stands alone, without a leading "and".
  form.ConditionItems.clear();
  form.GetPanelWhere(where);
  EXPECT_EQ(where, "tMaster.BillNo='Z'");
}

// ---- Organisation scope ----

const std::string kO1 = "OrgCode='0101' or OrgCode='*'";
// The tree walk with start with and connect by. It is used for duty class 2 when NkDataBaseType is
// "1", and the kO texts are then left out.
const std::string kW1Oracle =
    "(tA.OrgCode in (select OrgCode from ( select OrgCode from tOrgManage start with OrgCode='0101' connect "
    "by "
    "Prior OrgCode=#PreOrgCode# ) ) or tA.OrgCode ='*') ";
// The PreOrgCode exists form for duty class 2 when NkDataBaseType is "0". There it follows the kO
// texts.
const std::string kW1Other =
    "exists(select 1 from tOrgManage where tA.OrgCode=#tOrgManage.orgcode# and tOrgManage.PreOrgCode='0101')";
// The FOrgCode exists form for duty class 4. It follows the kO texts under either database form.
const std::string kB1 =
    "exists(select 1 from tOrgManage where tA.OrgCode=#tOrgManage.orgcode# and tOrgManage.FOrgCode='0101')";
// Unlike kO1, the ShOrgCode and ChOrgCode equalities have no '*' alternative.
const std::string kO2 = "ShOrgCode='0101'";
const std::string kW2Oracle =
    "tA.ShOrgCode in (select OrgCode from (select OrgCode from tOrgManage start with OrgCode='0101' connect "
    "by "
    "Prior OrgCode=#PreOrgCode#))";
const std::string kW2Other =
    "exists(select 1 from tOrgManage where tA.ShOrgCode=#tOrgManage.orgcode# and "
    "tOrgManage.PreOrgCode='0101')";
const std::string kB2 =
    "exists(select 1 from tOrgManage where tA.ShOrgCode=#tOrgManage.orgcode# and tOrgManage.FOrgCode='0101')";
const std::string kO3 = "ChOrgCode='0101'";
const std::string kW3Oracle =
    "tA.ChOrgCode in (select OrgCode from (select OrgCode from tOrgManage start with OrgCode='0101' connect "
    "by "
    "Prior OrgCode=#PreOrgCode#))";
// The spaces before "=" and before ")" differ from the ShOrgCode texts. The test compares exact
// strings, so they must be kept as they are.
const std::string kW3Other =
    "exists(select 1 from tOrgManage where tA.ChOrgCode =#tOrgManage.orgcode# and "
    "tOrgManage.PreOrgCode='0101' )";
const std::string kB3 =
    "exists(select 1 from tOrgManage where tA.ChOrgCode =#tOrgManage.orgcode# and tOrgManage.FOrgCode='0101' "
    ")";

// For each case the session duty and database form are set, and the class gets OrgCode, optionally
// also ShOrgCode and ChOrgCode. The padded scope " 0101 " is trimmed before use, while a blank
// scope or a null class yields an empty text.
TEST_F(QueryFormTest, OrganisationScopeByDutyAndDatabaseForm) {
  struct Case {
    const char* duty;
    const char* dbType;
    bool allThree;  // else the class has only OrgCode
    std::string expected;
  };
  // Class 1 (empty duty or "7") gives only the equalities. Class 2 gives only tree walks under
  // "1", but equalities followed by PreOrgCode exists under "0". Class 4 gives equalities then
  // FOrgCode exists under both. Each piece appears once per organisation field the class has.
  const std::vector<Case> cases = {
      {"", "0", false, "(" + kO1 + ")"},
      {"", "1", true, "(" + kO1 + " or " + kO2 + " or " + kO3 + ")"},
      {"7", "0", true, "(" + kO1 + " or " + kO2 + " or " + kO3 + ")"},
      {"1001", "1", false, "(" + kW1Oracle + ")"},
      {"1002", "1", true, "(" + kW1Oracle + " or " + kW2Oracle + " or " + kW3Oracle + ")"},
      {"1001", "0", false, "(" + kO1 + " or " + kW1Other + ")"},
      {"1001", "0", true,
       "(" + kO1 + " or " + kO2 + " or " + kO3 + " or " + kW1Other + " or " + kW2Other + " or " + kW3Other +
           ")"},
      {"9999", "0", false, "(" + kO1 + " or " + kB1 + ")"},
      {"9999", "1", true,
       "(" + kO1 + " or " + kO2 + " or " + kO3 + " or " + kB1 + " or " + kB2 + " or " + kB3 + ")"},
  };
  for (const Case& c : cases) {
    // These session strings are read by GetOrgScopeWhere and DutyClass. TearDown clears them
    // again.
    SetStringByName("DutyCode", c.duty);
    SetStringByName("NkDataBaseType", c.dbType);
    TSysMasterDetail entity(9010);
    entity.ClassDesc().Rec().TableName = "tA";
    AddProp(entity, "Name", 1);
    AddProp(entity, "OrgCode", 1);
    if (c.allThree) {
      AddProp(entity, "ShOrgCode", 1);
      AddProp(entity, "ChOrgCode", 1);
    }
    TfrmBaseAA form;
    form.ScopeOrgCode = " 0101 ";
    std::string where;
    form.GetOrgScopeWhere(&entity, where);
    EXPECT_EQ(where, c.expected) << "duty " << c.duty << " db " << c.dbType << " all " << c.allThree;
    // A scope of spaces only counts as empty.
    form.ScopeOrgCode = "  ";
    form.GetOrgScopeWhere(&entity, where);
    EXPECT_EQ(where, "") << "empty scope, duty " << c.duty;
    form.GetOrgScopeWhere(nullptr, where);
    EXPECT_EQ(where, "");
  }
  // An empty duty is class 1, leaving only the equality texts for the checks below.
  SetStringByName("DutyCode", "");
  TSysMasterDetail none(9011);
  none.ClassDesc().Rec().TableName = "tB";
  AddProp(none, "Name", 1);
  TfrmBaseAA form;
  form.ScopeOrgCode = "0101";
  std::string where = "x";
  form.GetOrgScopeWhere(&none, where);
  EXPECT_EQ(where, "") << "a class without organisation fields has no scope";
  // The quote in the scope is doubled. A class whose only organisation field is ShOrgCode gets
  // just that one equality.
  form.ScopeOrgCode = "01'01";
  TSysMasterDetail quoted(9012);
  quoted.ClassDesc().Rec().TableName = "tC";
  AddProp(quoted, "ShOrgCode", 1);
  form.GetOrgScopeWhere(&quoted, where);
  EXPECT_EQ(where, "(ShOrgCode='01''01')");
}

// The expected classes: 1001 and 1002 map to 2 and 9999 maps to 4. Anything else, including empty,
// 1003 and the five-digit 99999, maps to 1.
TEST_F(QueryFormTest, DutyClassOfTheSessionDutyCode) {
  const std::vector<std::pair<const char*, int>> cases = {{"1001", 2}, {"1002", 2}, {"9999", 4},
                                                          {"", 1},     {"1003", 1}, {"99999", 1}};
  for (const auto& [duty, cls] : cases) {
    SetStringByName("DutyCode", duty);
    EXPECT_EQ(TfrmBaseAA::DutyClass(), cls) << duty;
  }
}

// ---- Layout engine ----

// A font whose "H" is exactly `pixels` wide, when the platform has one.
bool UseFontWithH(QWidget& form, int pixels) {
  // Tries pixel sizes 4 to 30 and keeps the first whose "H" advance equals `pixels`, setting it on
  // the form. When none matches it returns false, and the caller skips the test.
  QFont font = form.font();
  for (int size = 4; size <= 30; ++size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(QStringLiteral("H")) == pixels) {
      form.setFont(font);
      return true;
    }
  }
  return false;
}

// An H of 7 pixels makes CharWidth 7, and the 580-wide panel gives 560 usable pixels in units of
// 66. Widths are whole units with 4-pixel gaps: 1 unit is 66, 2 are 136, 3 are 206, and 8 units
// with 7 gaps are 556. The x positions 10, 80 and 150 step by 66 plus 4.
TEST_F(QueryFormTest, LayoutOfTheBuiltPanel) {
  TfrmBaseAA form;
  if (!UseFontWithH(form, 7)) GTEST_SKIP() << "no font with an H of 7 pixels";
  TSysMasterDetail entity(9020);
  entity.ClassDesc().Rec().TableName = "tA";
  auto offered = [&](const std::string& field, int dataType, int dispWidth) -> TSysPropDesc& {
    // PropCount is read before the property is added, so DispIndex follows the order of adding:
    // Code 0, Name 1, Qty 2, Flag 3, and Day 5 after Hidden's 4.
    TSysPropDesc& p = AddProp(entity, field, dataType, entity.ClassDesc().PropCount());
    p.DispWidth = dispWidth;
    p.InList = p.InCondition = p.PanelCondition = 1;
    return p;
  };
  offered("Code", 1, 10);   // 70 pixels: 2 units, 136 pixels
  offered("Name", 1, 100);  // wider than the panel: the whole row
  offered("Qty", 12, 4);    // 28 pixels: 1 unit
  offered("Flag", 22, 0);   // 8 characters, 56 pixels: 1 unit, a check box without label
  TSysPropDesc& hidden = AddProp(entity, "Hidden", 1, 4);
  hidden.InList = hidden.InCondition = 1;  // not on the panel
  offered("Day", 23, 19);                  // 133 pixels: 3 units each, both editors
  QWidget panel;
  panel.resize(580, 60);
  form.BuildConditionPanel(entity, panel);
  EXPECT_EQ(form.Layout.UsableWidth, 560);
  EXPECT_EQ(form.Layout.UnitWidth, 66);
  EXPECT_EQ(form.Layout.CharWidth, 7);
  // Six properties give five items, because Hidden lacks PanelCondition.
  ASSERT_EQ(form.ConditionItems.size(), 5u);
  auto geometry = [&](std::size_t i) { return form.ConditionItems[i]->Control->geometry(); };
  EXPECT_EQ(geometry(0), QRect(10, 61, 136, 21)) << "the first row 40 pixels down, the control 21 below";
  EXPECT_EQ(geometry(1), QRect(10, 109, 556, 21)) << "a full row wraps 48 lower";
  // Name filled the second row, so Qty opens the third row at x 10. Flag follows at 80 (10 + 66 +
  // 4).
  EXPECT_EQ(geometry(2), QRect(10, 157, 66, 21));
  EXPECT_EQ(geometry(3), QRect(80, 157, 66, 21));
  // Day's 133 pixels are just over two units of 66, so each range editor gets three units (206).
  // The to-editor sits at 360 (150 + 206 + 4) and ends at 566, the same right edge as the full
  // row.
  EXPECT_EQ(geometry(4), QRect(150, 157, 206, 21));
  EXPECT_EQ(form.ConditionItems[4]->ToControl->geometry(), QRect(360, 157, 206, 21));
  // The panel grew with each row that would have left it.
  EXPECT_EQ(panel.height(), 136 + 48 + 10);
  // Labels: caption and "：" above each control, the range labels with 从 and 至; none for the check box.
  std::vector<std::string> labels;
  for (QLabel* l : panel.findChildren<QLabel*>()) labels.push_back(ui::FromQ(l->text()));
  EXPECT_EQ(labels, (std::vector<std::string>{"Code：", "Name：", "Qty：", "从Day：", "至Day："}));
  // The flag's control is a check box that carries the caption as its own text, which is why no
  // label is made for it.
  auto* check = qobject_cast<QCheckBox*>(form.ConditionItems[3]->Control);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(ui::FromQ(check->text()), "Flag");
  EXPECT_EQ(form.ConditionItems[4]->ControlClass, kCtlDateRange);
  EXPECT_EQ(form.ConditionItems[2]->ControlClass, kCtlNumber);
}

// InitLayout on the 580-wide panel sets the unit to 66. CharWidth is then forced to 1, so each
// character count is also a pixel count.
TEST_F(QueryFormTest, ControlWidthRoundsToUnits) {
  TfrmBaseAA form;
  QWidget panel;
  panel.resize(580, 100);
  form.InitLayout(panel);
  form.Layout.CharWidth = 1;
  struct Case {
    int chars;
    int width;
  };
  // ratio 1 (66) gives 2 units, 2 (132) gives 2, 2.3 gives 3; 0 characters count as 8.
  const std::vector<Case> cases = {{66, 136}, {132, 136}, {152, 206}, {1, 66}, {600, 556}, {0, 66}};
  for (const Case& c : cases) {
    TSysPropDesc p;
    p.DispWidth = c.chars;
    EXPECT_EQ(form.ControlWidth(p), c.width) << c.chars;
  }
  // With only MaxLength set, 132 characters give the same two units (136) as DispWidth 132.
  TSysPropDesc byLength;
  byLength.MaxLength = 132;
  EXPECT_EQ(form.ControlWidth(byLength), 136);
}

// A look-up number is RefId * 10000 + RefMode. A dependent property whose RefId names no property
// of the class is refused with an Error. BuildConditionPanel skips such a property after one
// message box and keeps building the others.
TEST_F(QueryFormTest, IncompleteLookupIsRefusedWithAMessage) {
  TfrmBaseAA form;
  TSysMasterDetail entity(9030);
  entity.ClassDesc().Rec().TableName = "tA";
  TSysPropDesc& lookup = AddProp(entity, "PluId", 16, 0);
  lookup.EditKind = ekLookup2;
  lookup.RefId = 8001;
  lookup.RefMode = 2;
  TSysPropDesc& dependent = AddProp(entity, "PluName", 1, 1);
  dependent.EditKind = ekDependent;
  dependent.RefId = 7;  // no property 7
  dependent.RefMode = 3;
  for (TSysPropDesc* p : {&lookup, &dependent}) p->InList = p->InCondition = p->PanelCondition = 1;
  // 8001 * 10000 + 2 = 80010002.
  EXPECT_EQ(TfrmBaseAA::LookupNumber(entity, lookup), 80010002);
  EXPECT_THROW(TfrmBaseAA::LookupNumber(entity, dependent), Error);
  QWidget panel;
  panel.resize(580, 100);
  // The dependent property is refused here, so only PluId becomes an item, and exactly one message
  // box is recorded.
  form.BuildConditionPanel(entity, panel);
  ASSERT_EQ(form.ConditionItems.size(), 1u);
  EXPECT_EQ(form.ConditionItems[0]->FieldName, "PluId");
  auto* edit = qobject_cast<TDBEditEh*>(form.ConditionItems[0]->Control);
  ASSERT_NE(edit, nullptr);
  // The editor's Tag carries the look-up number for later selection.
  EXPECT_EQ(edit->Tag(), 80010002);
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "属性[PluName]的控制属性7不存在，无法选择数据。");
  // Pointing it at the look-up property makes it complete: its class number with its own value property.
  dependent.RefId = 1;
  // RefId 1 is PluId, whose RefId is 8001; with the dependent's own RefMode 3 that gives 8001 *
  // 10000 + 3.
  EXPECT_EQ(TfrmBaseAA::LookupNumber(entity, dependent), 80010003);
  // A RefMode of 10000 would spill into the RefId digits, since 8001 * 10000 + 10000 reads back as
  // 8002 and 0. It is therefore refused with a message.
  dependent.RefMode = 10000;
  try {
    TfrmBaseAA::LookupNumber(entity, dependent);
    ADD_FAILURE() << "a property number of five digits cannot travel";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "属性[PluName]的取值属性10000超出范围，无法选择数据。");
  }
}

// Every pair in the grid, including RefId 99999 and RefMode 9999, is expected to come back
// unchanged from RefId * 10000 + RefMode. The sum is formed in 64 bits, and the -1 seeds show both
// outputs are written.
TEST_F(QueryFormTest, LookupNumbersSplitBack) {
  for (std::int32_t refId : {0, 1, 8001, 99999})
    for (std::int32_t refMode : {0, 1, 2, 9999}) {
      std::int32_t id = -1;
      std::int32_t mode = -1;
      TfrmBaseAA::SplitLookupNumber(static_cast<std::int64_t>(refId) * 10000 + refMode, id, mode);
      EXPECT_EQ(id, refId);
      EXPECT_EQ(mode, refMode);
    }
}

// ---- Descriptions ----

TEST_F(QueryFormTest, DescriptionsOfPanelAndEditors) {
  // Panel descriptions are caption:value pieces separated by two spaces. The 空 combo item and
  // empty text are left out, and a check box uses its own text with 否 when unchecked. A range
  // reads 小于等于 with only a to-date and 大于等于 with only a from-date, a single date when both ends
  // are equal, and 到 between two different dates.
  MasterDetail md;
  TfrmBaseAA form;
  QWidget panel;
  AddItem(form, kCtlCombo, "A", 1, Combo(&panel, {"空", "x"}, 0)).Caption = "甲";
  AddItem(form, kCtlCombo, "B", 1, Combo(&panel, {"空", "x"}, 1)).Caption = "乙";
  auto* check = new QCheckBox("丙", &panel);
  AddItem(form, kCtlCheck, "C", 22, check);
  AddItem(form, kCtlDateRange, "D", 23, Date(&panel, nullptr), Date(&panel, "2009-01-31")).Caption = "丁";
  AddItem(form, kCtlDateRange, "E", 23, Date(&panel, "2009-01-01"), Date(&panel, nullptr)).Caption = "戊";
  AddItem(form, kCtlDateRange, "F", 23, Date(&panel, "2009-01-01"), Date(&panel, "2009-01-01")).Caption =
      "己";
  AddItem(form, kCtlDateRange, "G", 23, Date(&panel, "2009-01-01"), Date(&panel, "2009-01-02")).Caption =
      "庚";
  AddItem(form, kCtlEdit, "H", 1, Edit(&panel, "")).Caption = "辛";
  std::string text;
  form.GetPanelDescription(text);
  EXPECT_EQ(text,
            "乙:x  丙:否  丁(小于等于):2009-01-31  戊(大于等于):2009-01-01  己:2009-01-01  "
            "庚:2009-01-01到2009-01-02");
  // Editor descriptions use each edit's LabelCaption, and a checked box reads 是. The edit bound to
  // "Nothing", a field the master lacks, adds nothing.
  auto* closed = new QCheckBox("x");
  closed->setChecked(true);
  SearchEdit(form, md.masterSource, "Closed", Nkedit, closed, "结清");
  SearchEdit(form, md.masterSource, "BillNo", Nkedit, Edit(nullptr, "A1"), "单号");
  SearchEdit(form, md.masterSource, "Nothing", Nkedit, Edit(nullptr, "z"), "无");
  form.GetEditorDescription(text);
  EXPECT_EQ(text, "结清:是  单号:A1");
  // With no panel items left, the whole condition description equals the editor description.
  form.ConditionItems.clear();
  form.GetConditionDescription(text);
  EXPECT_EQ(text, "结清:是  单号:A1");
}

// Choosing the linked condition is expected to select combo item 0 (关联条件), copy LinkWhere into the
// edit and empty both ends of every date range. A text that matches no item leaves the combo with
// no selection.
TEST_F(QueryFormTest, LinkedConditionEmptiesTheDateRanges) {
  TfrmBaseAA form;
  QWidget panel;
  auto* from = Date(&panel, "2009-01-01");
  auto* to = Date(&panel, "2009-01-31");
  AddItem(form, kCtlDateRange, "D", 23, from, to);
  form.LinkWhere = "BillNo='1'";
  QComboBox combo;
  combo.addItem("关联条件");
  combo.addItem("other");
  combo.setCurrentIndex(1);
  QLineEdit edit;
  form.SelectLinkCondition(kLinkCondition, combo, edit);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(ui::FromQ(edit.text()), "BillNo='1'");
  EXPECT_TRUE(from->IsEmpty());
  EXPECT_TRUE(to->IsEmpty());
  form.SelectLinkCondition("absent", combo, edit);
  EXPECT_EQ(combo.currentIndex(), -1);
}

// ---- Editors and input ----

TEST_F(QueryFormTest, KeyCharFilterSwallowsSeparatorsOnly) {
  // The three separators are set to 0, which swallows them. Letters, digits, a Chinese character
  // and a space come back unchanged. No widget is passed for these calls.
  for (char32_t key : {U';', U'-', U'\''}) {
    char32_t k = key;
    TfrmBaseAA::KeyCharFilter(nullptr, k);
    EXPECT_EQ(k, 0u);
  }
  for (char32_t key : {U'a', U'1', U'中', U' '}) {
    char32_t k = key;
    TfrmBaseAA::KeyCharFilter(nullptr, k);
    EXPECT_EQ(k, key);
  }
}

TEST_F(QueryFormTest, NumberEditorOfDataType13) {
  // Rules by data type: 13 has 2 decimals shown as "0.00", 19 has 6 decimals, 12 has no display
  // format, and 5 has a MaxValue of 0.
  const TNumberEditRule rule = NumberEditRule(13);
  EXPECT_EQ(rule.Decimals, 2);
  EXPECT_STREQ(rule.DisplayFormat, "0.00");
  EXPECT_EQ(NumberEditRule(19).Decimals, 6);
  EXPECT_STREQ(NumberEditRule(12).DisplayFormat, "");
  EXPECT_EQ(NumberEditRule(5).MaxValue, 0);
  // A labelled edit over a DataType 13 field becomes a number editor that refuses 1000 and shows 12.50.
  TSysMasterDetail entity(9040);
  entity.ClassDesc().Rec().TableName = "tA";
  TSysPropDesc& amount = AddProp(entity, "Amount", 13);
  amount.Editable = 1;
  TfrmBaseAA form;
  TDBDataSource source;
  source.SetDataSet(&entity);
  auto* edit = new TNkDBEdit(&form, "edtAmount");
  edit->Link().SetDataSource(&source);
  edit->Link().SetFieldName("Amount");
  // Binding gives the edit over a type 13 field an inner number editor and hides the outer edit
  // while keeping ControlType Nkedit. The editor refuses 1000 but accepts 12.5, which it shows as
  // 12.50.
  form.BindFormEditors();
  auto* number = qobject_cast<TDBNumberEditEh*>(qobject_cast<QWidget*>(edit->GetAobject()));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(edit->ControlType, Nkedit);
  EXPECT_TRUE(edit->isHidden());
  EXPECT_FALSE(number->SetValue(1000.0));
  EXPECT_TRUE(number->SetValue(12.5));
  EXPECT_EQ(ui::FromQ(number->text()), "12.50");
  EXPECT_EQ(number->DisplayFormat(), "0.00");
}

// A field missing from the class leaves the edit with no inner editor and still visible. One
// message box names the field.
TEST_F(QueryFormTest, LabelledEditWithoutPropertyStaysWithAWarning) {
  TSysMasterDetail entity(9041);
  entity.ClassDesc().Rec().TableName = "tA";
  AddProp(entity, "Code", 1);
  TfrmBaseAA form;
  TDBDataSource source;
  source.SetDataSet(&entity);
  auto* edit = new TNkDBEdit(&form, "edtMissing");
  edit->Link().SetDataSource(&source);
  edit->Link().SetFieldName("Missing");
  form.BindFormEditors();
  EXPECT_EQ(edit->GetAobject(), nullptr);
  EXPECT_FALSE(edit->isHidden());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "Missing:没有发现");
}

// A key text field's editor does not take ";", "-" or "'"; other characters, Chinese ones too, go in.
TEST_F(QueryFormTest, KeyFieldEditorFiltersTypedSeparators) {
  // For an editable key text field, binding makes a plain line edit whose maxLength comes from the
  // property's MaxLength.
  TSysMasterDetail entity(9042);
  entity.ClassDesc().Rec().TableName = "tA";
  TSysPropDesc& code = AddProp(entity, "Code", 1);
  code.IsKey = 1;
  code.Editable = 1;
  code.MaxLength = 10;
  TfrmBaseAA form;
  TDBDataSource source;
  source.SetDataSet(&entity);
  auto* edit = new TNkDBEdit(&form, "edtCode");
  edit->Link().SetDataSource(&source);
  edit->Link().SetFieldName("Code");
  form.BindFormEditors();
  auto* editor = qobject_cast<QLineEdit*>(qobject_cast<QWidget*>(edit->GetAobject()));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->maxLength(), 10);
  for (const QString& typed : {QString("a"), QString("'"), QString(";"), QString("-"), QString("中")}) {
    // Each press carries only text, with no key code, so the editor inserts the typed text unless
    // the filter clears it. Only "a" and "中" arrive.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(editor, &press);
  }
  EXPECT_EQ(ui::FromQ(editor->text()), "a中");
}

// A text-with-button cell opens the text pop-up: read-only while querying, and an edit made while editing
// goes into the field.
TEST_F(QueryFormTest, GridTextButtonEditsTheCellText) {
  // A memo holding CRLF lines is shown in the pop-up as "first\nsecond", with the carriage returns
  // and the trailing line break gone. In msQuery the pop-up is read-only and the record stays in
  // browse. In msEdit the new text is written back as "changed\r\n" and the dataset enters edit
  // state.
  TClientDataSet notes;
  notes.AddFieldDef("Note", TFieldType::ftMemo, 0);
  notes.CreateDataSet();
  notes.AppendRecord({Variant("first\r\nsecond\r\n")});
  notes.First();
  TfrmBaseAA form;
  TDBDataSource source;
  source.SetDataSet(&notes);
  TDBGridEh grid(&form, "dgrdNotes");
  grid.AddColumn("Note", "备注");
  grid.ColumnsChanged();
  grid.SetDataSource(&source);
  // The current cell must be set, so that the button click knows which record and column to edit.
  grid.setCurrentIndex(grid.model()->index(0, 0));
  struct Seen {
    bool readOnly = false;
    std::string text;
  };
  for (TOperateStat state : {msQuery, msEdit}) {
    form.SetOperateStat(state);
    ui::ScriptedModalDriver driver;
    Seen seen;
    // The pushed handler plays the user's part when the pop-up is shown modally. It shows the
    // form, records what it sees, types new text and presses OK.
    driver.Push([&seen](QWidget& w) {
      auto& pop = static_cast<TfrmGridButText&>(w);
      pop.FormShow();
      seen.readOnly = pop.Membase->isReadOnly();
      seen.text = ui::FromQ(pop.Membase->toPlainText());
      pop.Membase->setPlainText("changed");
      pop.BtnOkClick();
      return 0;
    });
    form.GridTextButtonClick(grid);
    EXPECT_EQ(seen.readOnly, state == msQuery);
    EXPECT_EQ(seen.text, "first\nsecond");
    EXPECT_EQ(notes.FieldByName("Note").AsString(), state == msQuery ? "first\r\nsecond\r\n" : "changed\r\n");
    EXPECT_EQ(notes.State(), state == msQuery ? TDataSetState::dsBrowse : TDataSetState::dsEdit);
  }
}

// ---- Outside condition dialogs ----

TEST_F(QueryFormTest, ConditionDialogsWithoutTheirLibrary) {
  // Neither call returns anything but -1, and text keeps its old value. Each failing call records
  // one error box, and the open failure names only the file's base name, not its directory.
  TfrmBaseAA form;
  // The add-on is built next to the module: name a place where it is not.
  SetClientKitLibraryFile("/nonexistent-staffwatch-dir/libclientkit.so");
  std::string text = "kept";
  int mode = kWhereDialogListMode;
  EXPECT_EQ(form.ShowWhereDialog(nullptr, text, mode), -1);
  EXPECT_EQ(form.ExplainWhereText(nullptr, text), -1);
  EXPECT_EQ(text, "kept");
  ASSERT_EQ(sink.Boxes().size(), 2u);
  EXPECT_EQ(sink.Boxes()[0].text, "文件 libclientkit.so 打开失败。");
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Error);
  // A library without the functions: each call names the function it could not find.
  SetClientKitLibraryFile("libz.so.1");
  EXPECT_EQ(form.ShowWhereDialog(nullptr, text, mode), -1);
  EXPECT_EQ(form.ExplainWhereText(nullptr, text), -1);
  ASSERT_EQ(sink.Boxes().size(), 4u);
  EXPECT_EQ(sink.Boxes()[2].text, "无法从 libz.so.1 中获取函数 ShowFrmWhere。");
  EXPECT_EQ(sink.Boxes()[3].text, "无法从 libz.so.1 中获取函数 ExplainWhere。");
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace sw
