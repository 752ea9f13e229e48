// The five exports of the real libgridkit.so, called through the module's wrappers and read back by standard
// readers: Python's csv module, xlrd for the workbook, html.parser, and the RTF text decoded.
#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "GridKitFixture.h"

namespace sw::test {
namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

using GridKitExportTest = GridKitFixture;

TEST_F(GridKitExportTest, TextFormatsReadBackAsTheGridShowsThem) {
  const auto shown = ShownTable();
  ASSERT_EQ(shown.size(), 5u);
  ASSERT_EQ(shown[0], (std::vector<std::string>{"姓名", "用户 编码", "金额", "出生日期"}));

  struct Case {
    const char* format;
    void (*exportFn)(TDBGridEh&, const std::string&);
    const char* file;
  };
  for (const Case& c : {Case{"csv", ExportCsv, "users.csv"}, Case{"html", ExportHtml, "users.html"},
                        Case{"rtf", ExportRtf, "users.rtf"}, Case{"txt", ExportText, "users.txt"}}) {
    SCOPED_TRACE(c.format);
    const fs::path file = dir / c.file;
    c.exportFn(grid, file.string());
    ASSERT_TRUE(fs::exists(file));
    auto expected = shown;
    // Tab-separated text has no quoting: a tab inside a text becomes a blank.
    if (std::string(c.format) == "txt") {
      for (auto& row : expected)
        for (auto& cell : row) cell = ReplaceAll(cell, "\t", " ");
    }
    const QJsonObject back = ReadBack(c.format, file);
    EXPECT_EQ(TextRows(back), expected);
    if (std::string(c.format) == "html") {
      EXPECT_EQ(back.value("charset").toString(), "utf-8");
    }
  }
  EXPECT_TRUE(ReadFile(dir / "users.csv").starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(ReadFile(dir / "users.csv").find("\"李四, \"\"小李\"\"\",lisi,"), std::string::npos);
  const std::string rtf = ReadFile(dir / "users.rtf");
  EXPECT_NE(rtf.find("\\u24352?\\u19977?"), std::string::npos);  // 张三
  for (unsigned char ch : rtf) ASSERT_LT(ch, 0x80) << "RTF holds only ASCII";
  EXPECT_TRUE(driver.Shown().empty());
}

TEST_F(GridKitExportTest, WorkbookHoldsNumbersAsNumbersAndDatesAsDates) {
  const fs::path file = dir / "users.xls";
  ExportExcel(grid, file.string());
  const QJsonObject back = ReadBack("xls", file);
  const QJsonArray rows = back.value("rows").toArray();
  ASSERT_EQ(rows.size(), 5);
  auto cell = [&](int r, int c) { return rows[r].toArray()[c].toObject(); };
  const auto shown = ShownTable();
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(cell(0, c).value("type").toString(), "text");
    EXPECT_EQ(cell(0, c).value("value").toString().toStdString(), shown[0][static_cast<std::size_t>(c)]);
  }
  const double amounts[] = {1234.5, 10.0, -3.25};
  const char* dates[] = {"2001-02-03", "1999-12-31", ""};
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(cell(r, 0).value("value").toString().toStdString(), shown[static_cast<std::size_t>(r)][0]);
    EXPECT_EQ(cell(r, 1).value("value").toString().toStdString(), shown[static_cast<std::size_t>(r)][1]);
    EXPECT_EQ(cell(r, 2).value("type").toString(), "number");
    EXPECT_DOUBLE_EQ(cell(r, 2).value("value").toDouble(), amounts[r - 1]);
    EXPECT_EQ(cell(r, 3).value("type").toString(), *dates[r - 1] ? "date" : "empty");
    EXPECT_EQ(cell(r, 3).value("value").toString().toStdString(), dates[r - 1]);
  }
  EXPECT_EQ(cell(4, 0).value("value").toString(), "合计");
  EXPECT_EQ(cell(4, 2).value("value").toString().toStdString(), shown[4][2]);
  EXPECT_EQ(back.value("codepage").toString(), "utf_16_le");
}

// Every record of the data set is written, not only those on screen; beyond 65,534 rows the workbook goes on
// in a second sheet, and its compound file needs more allocation sectors than the header can list.
TEST_F(GridKitExportTest, LargeWorkbookSpansSheetsAndItsCompoundFileStaysReadable) {
  ds.DisableControls();
  for (int i = 0; i < 99997; ++i)
    ds.AppendRecord(
        {"code" + IntToStr(i), "名字" + IntToStr(i), i * 0.5, Variant::Date(40000 + i % 3000), "x"});
  ds.EnableControls();
  grid.Options().FooterRowCount = 0;
  grid.ColumnsChanged();
  const fs::path file = dir / "big.xls";
  ExportExcel(grid, file.string());
  ASSERT_GT(fs::file_size(file), 109u * 128u * 512u) << "large enough to need DIFAT sectors";
  const QJsonObject back = ReadBack("xls-summary", file);
  const QJsonArray sheets = back.value("sheets").toArray();
  ASSERT_EQ(sheets.size(), 2);
  EXPECT_EQ(sheets[0].toInt(), 1 + 65534);
  EXPECT_EQ(sheets[1].toInt(), 1 + 100000 - 65534);
  const QJsonArray last = back.value("rows").toArray().last().toArray();
  EXPECT_EQ(last[0].toObject().value("value").toString(), "名字99996");
  EXPECT_DOUBLE_EQ(last[2].toObject().value("value").toDouble(), 99996 * 0.5);
}

TEST_F(GridKitExportTest, WriteErrorIsShownAndLeavesNoFile) {
  const fs::path missing = dir / "no-such-folder" / "users.csv";
  for (auto exportFn : {ExportCsv, ExportExcel, ExportHtml, ExportRtf, ExportText})
    exportFn(grid, missing.string());
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  ASSERT_EQ(driver.Shown().size(), 5u);
  for (const auto& box : driver.Shown()) {
    EXPECT_EQ(box.className, "QMessageBox");
    EXPECT_NE(box.text.find(missing.string()), std::string::npos) << box.text;
  }
  // A target that cannot be replaced (a folder of that name) keeps what it was; nothing is left beside it.
  fs::create_directories(dir / "taken.csv");
  ExportCsv(grid, (dir / "taken.csv").string());
  EXPECT_TRUE(fs::is_directory(dir / "taken.csv"));
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"taken.csv"}));
}

// From kProgressRows rows on a progress dialog stands over the export; cancelling it leaves no file.
TEST_F(GridKitExportTest, CancelledProgressLeavesNoFile) {
  ds.DisableControls();
  for (int i = 0; i < 20000; ++i) ds.AppendRecord({"c" + IntToStr(i), "名" + IntToStr(i), i * 1.0});
  ds.EnableControls();
  for (auto exportFn : {ExportCsv, ExportExcel}) {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(w);
            progress != nullptr && progress->objectName() == "dlgExportProgress" && progress->isVisible()) {
          seen = true;
          progress->cancel();
        }
    });
    poll.start(0);
    exportFn(grid, (dir / "cancelled.out").string());
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(FilesIn(dir).empty());
  }
  EXPECT_TRUE(driver.Shown().empty());
  // Without a cancel the same export completes: the titles, every row and the footer.
  ExportCsv(grid, (dir / "all.csv").string());
  EXPECT_EQ(TextRows(ReadBack("csv", dir / "all.csv")).size(), 1u + 20003u + 1u);
}

}  // namespace
}  // namespace sw::test
