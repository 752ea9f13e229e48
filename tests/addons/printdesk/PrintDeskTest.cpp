// The printdesk engine on its own: layouts and their texts, the captured report (groups, sums, linked
// tables), PDF and HTML files read back by poppler's pdftotext and by the text itself, the designer storing
// into the format row, and the add-on loaded by its file name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <fstream>
#include <sstream>

#include "PrintDeskFixture.h"
#include "ReportDocument.h"
#include "ReportLayout.h"
#include "sw/core/Error.h"
#include "sw/ui/ModalHook.h"

namespace sw::printdesk::test {
namespace {

// Reads the file as raw bytes, so the UTF-8 text of an HTML export comes back unchanged for the
// substring checks below.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Five columns, where an empty title takes the field's DisplayLabel: the titles line expected
// later begins with the Code field's label, while Name uses its own title. The lower-case "amount"
// in sums still gives the Amount column its sums, as the subtotal 7.50 expected below shows.
ReportLayout StaffLayout() {
  ReportLayout l;
  l.title = "员工数量表";
  TableLayout t;
  t.columns = {{"Code", "", 20, Align::Left, ""},
               {"Name", "员工姓名", 30, Align::Left, ""},
               {"Org", "", 20, Align::Center, ""},
               {"Qty", "", 15, Align::Right, ""},
               {"Amount", "", 25, Align::Right, "#,##0.00"}};
  t.sums = {"Qty", "amount"};
  l.tables = {t};
  return l;
}

std::vector<std::string> Kinds(const ReportDocument& doc) {
  // Each letter is picked by the line kind's numeric value, so this table must follow the order of
  // the kinds in ReportDocument; the depth is appended, so a row of a linked table reads R1.
  static const char* names[] = {"T", "R", "G", "S", "Σ"};
  std::vector<std::string> out;
  for (const auto& l : doc.lines)
    out.push_back(std::string(names[static_cast<int>(l.kind)]) + std::to_string(l.depth));
  return out;
}

// The layout goes to JSON and back, and both texts must match, so a key dropped by either
// direction fails the first check.
TEST(ReportLayoutTest, TheJsonTextKeepsEveryKey) {
  ReportLayout l = StaffLayout();
  l.headerLeft = "{FunName} 功能";
  l.footer = "第{Page}页/共{Pages}页";
  l.landscape = true;
  l.fontSize = 11;
  l.tables[0].groupBy = "Org";
  l.tables[0].total = false;
  const ReportLayout back = LayoutFromJson(LayoutToJson(l));
  EXPECT_EQ(LayoutToJson(back), LayoutToJson(l));
  EXPECT_EQ(back.tables.at(0).columns.at(4).format, "#,##0.00");
  EXPECT_EQ(back.tables[0].columns[3].align, Align::Right);
  EXPECT_TRUE(back.landscape);
  EXPECT_FALSE(back.tables[0].total);
  // Keys left out take their defaults.
  const ReportLayout bare = LayoutFromJson(R"({"tables":[{"columns":[{"field":"Code"}]}]})");
  EXPECT_EQ(bare.footer, "{Page}/{Pages}");
  EXPECT_EQ(bare.tables.at(0).columns.at(0).widthMm, 25);
  EXPECT_TRUE(bare.tables[0].total);
}

TEST(ReportLayoutTest, TextsThatAreNotLayoutsAreRefusedWithTheReason) {
  // Each case must throw Error: empty text, cut-off JSON, an array, a column without field, an
  // empty field name, a title that is a number, a table without columns.
  for (const char* text :
       {"", "{", "[1,2]", R"({"tables":[{"columns":[{"title":"x"}]}]})",
        R"({"tables":[{"columns":[{"field":""}]}]})", R"({"title":5})", R"({"tables":[{"nocolumns":1}]})"}) {
    try {
      LayoutFromJson(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Error& e) {
      EXPECT_TRUE(StartsWithText(e.what(), "版式无法读取：")) << text << ": " << e.what();
    }
  }
}

// Only holds a data set; each test fills it and builds its own layout.
class ReportDocumentTest : public ::testing::Test {
 protected:
  TClientDataSet staff;
};

TEST_F(ReportDocumentTest, GroupsOrderTheRowsByTheirFieldAndSumEachGroupAndTheTable) {
  FillStaff(staff, 5);  // orgs: 总部 门店一 门店二 总部 门店一
  // The cursor is moved off the first row so the checks at the end can tell that building restores
  // it.
  staff.SetRecNo(3);
  ReportLayout l = StaffLayout();
  l.tables[0].groupBy = "Org";
  const ReportDocument doc = BuildDocument(l, {{&staff, false}});
  // With FillStaff's orgs cycling as i runs from 1 to 5, the groups get 2, 2 and 1 rows: each
  // group is heading, rows, subtotal, and the table total closes it, 13 lines in all.
  EXPECT_EQ(Kinds(doc), (std::vector<std::string>{"T0", "G0", "R0", "R0", "S0", "G0", "R0", "R0", "S0", "G0",
                                                  "R0", "S0", "Σ0"}));
  EXPECT_EQ(doc.lines[0].cells, (std::vector<std::string>{"编码", "员工姓名", "机构", "数量", "金额"}));
  // Groups in the order of their texts, rows keeping theirs inside a group.
  EXPECT_EQ(doc.lines[1].cells.at(0), "机构：总部");
  EXPECT_EQ(doc.lines[2].cells.at(0), "S0001");
  EXPECT_EQ(doc.lines[3].cells.at(0), "S0004");
  EXPECT_EQ(doc.lines[4].cells, (std::vector<std::string>{"小计", "", "", "5", "7.50"}));
  EXPECT_EQ(doc.lines[5].cells.at(0), "机构：门店一");
  EXPECT_EQ(doc.lines[12].cells, (std::vector<std::string>{"合计", "", "", "15", "22.50"}));
  EXPECT_EQ(doc.lines[2].cells.at(4), "1.50");  // the column's number picture
  // The data set is where it was.
  EXPECT_EQ(staff.RecNo(), 3);
  EXPECT_EQ(staff.State(), TDataSetState::dsBrowse);
}

TEST_F(ReportDocumentTest, ALinkedTablePrintsUnderEachRowOfItsMasterAndTheMasterStaysWhereItWas) {
  FillStaff(staff, 3);
  TClientDataSet posts;
  posts.AddFieldDef("Code", TFieldType::ftString, 10);
  posts.AddFieldDef("Post", TFieldType::ftString, 20);
  posts.CreateDataSet();
  for (const auto& [code, post] : std::vector<std::pair<std::string, std::string>>{
           {"S0001", "收银台一"}, {"S0003", "仓库"}, {"S0001", "收银台二"}})
    posts.AppendRecord({Variant(code), Variant(post)});
  // Posts are filtered by the current staff Code, so moving staff changes which posts are visible.
  posts.SetMasterSource(&staff, "Code", "Code");
  // Row 2 is S0002, which has no posts; the check at the end relies on that.
  staff.SetRecNo(2);
  // The form keeps its master's controls disabled while it prints; the details must follow all the same.
  staff.DisableControls();
  ReportLayout l = StaffLayout();
  l.tables[0].sums.clear();
  TableLayout detail;
  detail.columns = {{"Post", "岗位", 30, Align::Left, ""}};
  l.tables.push_back(detail);
  const ReportDocument doc = BuildDocument(l, {{&staff, true}, {&posts, true}});
  // After a detail block the master's titles are printed again, so S0002 and S0003 follow a second
  // T0; S0002 has no posts and gets no T1.
  EXPECT_EQ(Kinds(doc),
            (std::vector<std::string>{"T0", "R0", "T1", "R1", "R1", "T0", "R0", "R0", "T1", "R1"}));
  EXPECT_EQ(doc.lines[3].cells, std::vector<std::string>{"收银台一"});
  EXPECT_EQ(doc.lines[4].cells, std::vector<std::string>{"收银台二"});
  EXPECT_EQ(doc.lines[9].cells, std::vector<std::string>{"仓库"});
  EXPECT_EQ(staff.RecNo(), 2);
  // Building leaves the disabled state as the form set it; only the form's own EnableControls
  // clears it.
  EXPECT_TRUE(staff.ControlsDisabled());
  staff.EnableControls();
  EXPECT_FALSE(staff.ControlsDisabled());
  EXPECT_EQ(posts.RecordCount(), 0);  // S0002 has no posts: the detail follows the master back
}

TEST_F(ReportDocumentTest, WithoutLayoutTheFirstTablePrintsItsVisibleColumnsAndTheOthersNothing) {
  FillStaff(staff, 2);
  staff.FieldByName("Amount").Visible = false;
  TClientDataSet other;
  FillStaff(other, 4);
  // An empty layout: the first table falls back to its visible fields, so hidden Amount drops out,
  // and the second table adds no lines.
  const ReportDocument doc = BuildDocument(ReportLayout{}, {{&staff, false}, {&other, false}});
  EXPECT_EQ(Kinds(doc), (std::vector<std::string>{"T0", "R0", "R0"}));
  EXPECT_EQ(doc.lines[0].cells, (std::vector<std::string>{"编码", "姓名", "机构", "数量"}));
  // The default column for the integer Qty field is right aligned.
  EXPECT_EQ(doc.tables.at(0).layout.columns.at(3).align, Align::Right);
}

TEST_F(ReportDocumentTest, AColumnOfAFieldTheTableLacksIsNamed) {
  FillStaff(staff, 1);
  ReportLayout l = StaffLayout();
  l.tables[0].columns[1].field = "Salary";
  try {
    BuildDocument(l, {{&staff, false}});
    ADD_FAILURE();
  } catch (const Error& e) {
    // The table is counted from 1 in the message.
    EXPECT_EQ(std::string(e.what()), "打印表 1 没有字段 Salary。");
  }
}

TEST(ReportPlaceholdersTest, KnownNamesArePutInAndOthersStay) {
  const std::map<std::string, std::string> v{{"FunName", "用户管理"}, {"Page", "2"}, {"Pages", "7"}};
  // An unknown name and a lone brace are both copied through as they are.
  EXPECT_EQ(ExpandPlaceholders("{FunName} 第{Page}/{Pages}页 {Unknown} {", v),
            "用户管理 第2/7页 {Unknown} {");
}

// The manager as the module sees it, on files.
class PrintDeskFileTest : public ::testing::Test {
 protected:
  // Every test's format row carries StaffLayout as its stored JSON unless a test edits it first.
  void SetUp() override { FillFormat(format, LayoutToJson(StaffLayout())); }
  // Fills the staff rows, loads the report from the format set's current row and attaches the
  // table, returning the handle.
  std::int32_t Load(int rows) {
    FillStaff(staff, rows);
    const std::int32_t h = manager.LoadReport(format);
    EXPECT_GT(h, 0);
    EXPECT_TRUE(manager.AddTable(h, staff));
    return h;
  }

  // The sink records message boxes; the scoped object routes them there and, declared after it, is
  // destroyed before it.
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  TempDir dir;
  TClientDataSet format, staff;
  // Declared last, the manager is destroyed first, before the data sets it was given.
  PrintDeskManager manager;
};

TEST_F(PrintDeskFileTest, APdfOfManyRowsHasPagesWithRepeatedTitlesHeadersAndChineseText) {
  // 150 rows are enough to spread over at least three pages.
  const std::int32_t h = Load(150);
  manager.SetReportVariable(h, "FunName", "员工管理");
  const fs::path pdf = dir.Path() / "员工.pdf";
  ASSERT_TRUE(manager.ExportReport(h, "pdf", pdf.string()));
  EXPECT_TRUE(sink.Boxes().empty());
  const std::vector<std::string> pages = PdfPages(pdf);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(static_cast<int>(pages.size()), manager.ReportPageCount(h));
  const std::string all = Join(pages, "");
  // Each name must appear exactly once across all pages, so no row is lost or printed twice at a
  // page break.
  for (int i = 1; i <= 150; ++i) EXPECT_EQ(Count(all, "员工" + std::to_string(i) + "号 "), 1) << i;
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const std::string& page = pages[n];
    EXPECT_EQ(Count(page, "员工姓名"), 1) << "column titles on page " << n + 1;
    // StaffLayout sets no header text, yet the FunName variable set above must appear on every
    // page.
    EXPECT_NE(page.find("员工管理"), std::string::npos) << "header on page " << n + 1;
    // StaffLayout keeps the default footer "{Page}/{Pages}", so page 2 of 3 must show "2/3".
    EXPECT_NE(page.find(std::to_string(n + 1) + "/" + std::to_string(pages.size())), std::string::npos);
  }
  EXPECT_EQ(Count(pages[0], "员工数量表"), 1);  // the title on the first page only
  EXPECT_EQ(Count(all, "员工数量表"), 1);
  // 1 + ... + 150 = 11325, and 11325 * 1.5 = 16987.50, shown with the column's "#,##0.00" picture.
  EXPECT_NE(pages.back().find("16,987.50"), std::string::npos);  // the total of 1.5 * (1 + ... + 150)
  EXPECT_TRUE(EveryFontEmbedded(pdf)) << PdfFonts(pdf);
  EXPECT_EQ(staff.RecNo(), 1);
}

TEST_F(PrintDeskFileTest, HtmlExportEscapesTextsAndKeepsChinese) {
  const std::int32_t h = Load(2);
  // The row is changed after AddTable, and the export must still show the new text, so the data is
  // read when exporting.
  staff.Edit();
  staff.FieldByName("Name").SetAsString("<张&三>");
  staff.Post();
  const fs::path html = dir.Path() / "staff.htm";
  // No format text is given, so the ".htm" extension picks HTML.
  ASSERT_TRUE(manager.ExportReport(h, "", html.string()));
  const std::string text = ReadAll(html);
  EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(text.find("<td style=\"text-align:left\">&lt;张&amp;三&gt;</td>"), std::string::npos) << text;
  EXPECT_NE(text.find("<th>员工姓名</th>"), std::string::npos);
  EXPECT_NE(text.find("<h1>员工数量表</h1>"), std::string::npos);
  // Sums without grouping give exactly one sum row, the table total.
  EXPECT_EQ(Count(text, "<tr class=\"sum\">"), 1);
}

TEST_F(PrintDeskFileTest, ExportTextsThatNameNoFormatOrNoFileWriteNothingAndSayWhy) {
  const std::int32_t h = Load(2);
  struct Case {
    const char* format;
    const char* file;
    const char* message;
  };
  // An empty format falls back to the file's extension, and a name without one is reported with
  // the text for none.
  for (const Case& c : {Case{"XLS", "a.xls", "不支持的导出格式：XLS。可用 PDF 或 HTML。"},
                        Case{"", "a.doc", "不支持的导出格式：doc。可用 PDF 或 HTML。"},
                        Case{"", "noext", "不支持的导出格式：（无）。可用 PDF 或 HTML。"},
                        Case{"PDF", "", "没有给出导出的文件名。"}}) {
    sink.Clear();
    // An empty file text stays empty rather than becoming the directory path.
    const std::string file = *c.file ? (dir.Path() / c.file).string() : "";
    EXPECT_FALSE(manager.ExportReport(h, c.format, file));
    ASSERT_EQ(sink.Boxes().size(), 1u) << c.format;
    EXPECT_EQ(sink.Boxes()[0].text, c.message);
    EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Error);
    if (*c.file) {
      // A refused export must not leave a file behind.
      EXPECT_FALSE(fs::exists(file));
    }
  }
  // A folder that does not exist.
  sink.Clear();
  EXPECT_FALSE(manager.ExportReport(h, "PDF", (dir.Path() / "no" / "a.pdf").string()));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_TRUE(StartsWithText(sink.Boxes()[0].text, "无法写入文件 ")) << sink.Boxes()[0].text;
  // Unknown handles fail quietly.
  sink.Clear();
  // Neither h + 7 nor 0 was issued as a handle; these calls return false or -1 without a box.
  EXPECT_FALSE(manager.ExportReport(h + 7, "PDF", (dir.Path() / "b.pdf").string()));
  EXPECT_FALSE(manager.AddTable(0, staff));
  EXPECT_EQ(manager.ReportPageCount(h + 7), -1);
  EXPECT_TRUE(manager.ReleaseReport(h));
  // A released handle is gone, so releasing it again fails.
  EXPECT_FALSE(manager.ReleaseReport(h));
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(PrintDeskFileTest, AFormatWithoutLayoutPrintsTheDefaultTitledByItsName) {
  format.Edit();
  // An empty layout makes the report print the default, titled by the row's PopName with the
  // FunCode in the header.
  format.FieldByName("Layout").SetAsString("");
  format.Post();
  const std::int32_t h = Load(3);
  const fs::path pdf = dir.Path() / "default.pdf";
  ASSERT_TRUE(manager.ExportReport(h, "PDF", pdf.string()));
  const std::string text = Join(PdfPages(pdf), "");
  EXPECT_EQ(Count(text, "员工清单"), 1) << text;  // the format's name as title
  for (const char* title : {"编码", "姓名", "机构", "数量", "金额"})
    EXPECT_NE(text.find(title), std::string::npos);
  EXPECT_NE(text.find("200201"), std::string::npos);  // the function in the header
}

TEST_F(PrintDeskFileTest, AStoredLayoutThatCannotBeReadStopsPrintingAndTheDesignerStartsAfresh) {
  format.Edit();
  format.FieldByName("Layout").SetAsString("{broken");
  format.Post();
  const std::int32_t h = Load(3);
  // The export stops with a single box that carries the reader's reason after the module's own
  // text.
  EXPECT_FALSE(manager.ExportReport(h, "PDF", (dir.Path() / "x.pdf").string()));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_TRUE(StartsWithText(sink.Boxes()[0].text, "打印格式的版式有错误，请重新设计。版式无法读取："))
      << sink.Boxes()[0].text;
  ui::ScriptedModalDriver driver;
  // The scripted answer accepts the designer without touching it; the layout it stores must then
  // be readable.
  driver.Push([](QWidget&) { return QDialog::Accepted; });
  EXPECT_TRUE(manager.DesignReport(h));
  EXPECT_TRUE(manager.ExportReport(h, "PDF", (dir.Path() / "x.pdf").string()));
  EXPECT_NO_THROW(LayoutFromJson(format.FieldByName("Layout").AsString()));
}

TEST_F(PrintDeskFileTest, PreviewShowsQtsPrintPreview) {
  const std::int32_t h = Load(3);
  // Nothing is pushed, yet the driver still records the dialog that was shown.
  ui::ScriptedModalDriver driver;
  EXPECT_TRUE(manager.PreviewReport(h));
  ASSERT_EQ(driver.Shown().size(), 1u);
  EXPECT_EQ(driver.Shown()[0].className, "QPrintPreviewDialog");
  EXPECT_EQ(driver.Shown()[0].title, "打印预览");
  EXPECT_TRUE(sink.Boxes().empty());
}

// The add-on as the module loads it: by file name, CreateReport, the designer storing into the format row.
TEST_F(PrintDeskFileTest, TheLibraryLoadedByNameDesignsIntoTheFormatRowAndPrintsWhatWasDesigned) {
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so only dlsym reaches them.
  void* lib = dlopen(SW_PRINTDESK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto create = reinterpret_cast<TCreateReport>(dlsym(lib, kCreateReport));
  ASSERT_NE(create, nullptr);
  // Nothing else is exported.
  EXPECT_EQ(
      dlsym(lib, "_ZN2sw9printdesk14LayoutFromJsonERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
      nullptr);
  {
    TReportManagerRef report;
    // The entry point fills the reference; the second argument is passed as null.
    create(&report, nullptr);
    ASSERT_NE(report, nullptr);
    FillStaff(staff, 4);
    // A second format row with an empty layout, so its designer starts from the default.
    format.AppendRecord({Variant(std::string("200201")), Variant(std::int64_t{2}),
                         Variant(std::string("第二格式")), Variant(std::string())});
    format.SetRecNo(2);
    const std::int32_t h = report->LoadReport(format);
    ASSERT_GT(h, 0);
    report->AddTable(h, staff);
    format.First();  // the caller moves on; the designer stores into the row it was loaded from

    ui::ScriptedModalDriver driver;
    driver.Push([](QWidget& w) {
      w.findChild<QLineEdit*>("edtTitle")->setText("设计后的标题");
      // The sums list of the first table; only the Qty item gets checked.
      auto* sums = w.findChild<QListWidget*>("lstSums0");
      for (int i = 0; i < sums->count(); ++i)
        if (sums->item(i)->text() == "Qty") sums->item(i)->setCheckState(Qt::Checked);
      return QDialog::Accepted;
    });
    EXPECT_TRUE(report->DesignReport(h));
    EXPECT_EQ(driver.Shown().at(0).title, "报表设计");
    format.SetRecNo(2);
    const ReportLayout stored = LayoutFromJson(format.FieldByName("Layout").AsString());
    EXPECT_EQ(stored.title, "设计后的标题");
    // Starting from a default without sums, the stored layout holds exactly the one checked field.
    EXPECT_EQ(stored.tables.at(0).sums, std::vector<std::string>{"Qty"});
    format.First();
    EXPECT_EQ(LayoutFromJson(format.FieldByName("Layout").AsString()).title, "员工数量表");  // untouched

    // Cancelled: nothing stored.
    driver.Push([](QWidget& w) {
      w.findChild<QLineEdit*>("edtTitle")->setText("不要");
      return QDialog::Rejected;
    });
    // Rejecting the dialog returns false and, as the next check shows, leaves row 2 as it was.
    EXPECT_FALSE(report->DesignReport(h));
    format.SetRecNo(2);
    EXPECT_EQ(LayoutFromJson(format.FieldByName("Layout").AsString()).title, "设计后的标题");

    const fs::path pdf = dir.Path() / "designed.pdf";
    ASSERT_TRUE(report->ExportReport(h, "PDF", pdf.string()));
    const std::string text = Join(PdfPages(pdf), "");
    EXPECT_NE(text.find("设计后的标题"), std::string::npos);
    EXPECT_NE(text.find("合计"), std::string::npos);  // 1 + 2 + 3 + 4
    EXPECT_TRUE(report->ReleaseReport(h));
  }
  // The streamed text is built only when the check fails, so front() is reached only with a box
  // present.
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
  // The block above has already released the reference, so the library's code is no longer needed
  // when it is unloaded.
  dlclose(lib);
}

}  // namespace
}  // namespace sw::printdesk::test
