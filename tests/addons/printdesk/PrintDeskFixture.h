#pragma once
// Shared pieces of the printdesk tests: a data set of staff rows with Chinese names, the add-on's manager,
// and readers of the PDF files it writes (pdftotext and pdfinfo of poppler-utils).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PrintDeskManager.h"
#include "QtTestApp.h"
#include "sw/core/MessageSink.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw::printdesk::test {

namespace fs = std::filesystem;

// Output of a shell command.
inline std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status != nullptr) *status = rc;
  }
  return out;
}

// The text of every page of a PDF, in order (pdftotext separates pages by form feeds).
inline std::vector<std::string> PdfPages(const fs::path& pdf) {
  std::string text = Run("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
  std::vector<std::string> pages = Split(text, '\f');
  if (!pages.empty() && Trim(pages.back()).empty()) pages.pop_back();
  return pages;
}

// What the PDF says of its fonts (pdffonts): the embedded ones are marked "yes" in the emb column.
inline std::string PdfFonts(const fs::path& pdf) {
  return Run("pdffonts '" + pdf.string() + "' 2>/dev/null");
}

// Whether the PDF has fonts and embeds each of them (the "emb" column of pdffonts).
inline bool EveryFontEmbedded(const fs::path& pdf) {
  const std::vector<std::string> lines = Split(PdfFonts(pdf), '\n');
  int fonts = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::vector<std::string> words;
    for (const auto& w : Split(lines[i], ' ')) {
      if (!w.empty()) words.push_back(w);
    }
    if (words.size() < 6) continue;
    ++fonts;
    if (words[words.size() - 5] != "yes") return false;
  }
  return fonts > 0;
}

inline int Count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Staff rows: Code "S0001".., Name "员工<n>号", Org "总部"/"门店一"/"门店二" in turn, Qty n, Amount n * 1.5.
inline void FillStaff(TClientDataSet& ds, int rows) {
  ds.AddFieldDef("Code", TFieldType::ftString, 10);
  ds.AddFieldDef("Name", TFieldType::ftString, 20);
  ds.AddFieldDef("Org", TFieldType::ftString, 10);
  ds.AddFieldDef("Qty", TFieldType::ftInteger);
  ds.AddFieldDef("Amount", TFieldType::ftFloat);
  ds.CreateDataSet();
  const char* orgs[] = {"总部", "门店一", "门店二"};
  for (int i = 1; i <= rows; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "S%04d", i);
    ds.AppendRecord({Variant(std::string(code)), Variant("员工" + std::to_string(i) + "号"),
                     Variant(std::string(orgs[(i - 1) % 3])), Variant(std::int64_t{i}), Variant(i * 1.5)});
  }
  ds.FieldByName("Code").DisplayLabel = "编码";
  ds.FieldByName("Name").DisplayLabel = "姓名";
  ds.FieldByName("Org").DisplayLabel = "机构";
  ds.FieldByName("Qty").DisplayLabel = "数量";
  ds.FieldByName("Amount").DisplayLabel = "金额";
  ds.First();
}

// A print-format row like the server's (class 1023) with a layout text.
inline void FillFormat(TClientDataSet& ds, const std::string& layout) {
  ds.AddFieldDef("FunCode", TFieldType::ftString, 20);
  ds.AddFieldDef("SerialNo", TFieldType::ftInteger);
  ds.AddFieldDef("PopName", TFieldType::ftString, 60);
  ds.AddFieldDef("Layout", TFieldType::ftString, 20000);
  ds.CreateDataSet();
  ds.AppendRecord({Variant(std::string("200201")), Variant(std::int64_t{1}), Variant(std::string("员工清单")),
                   Variant(layout)});
  ds.First();
}

// A temporary directory for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/sw-printdesk-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace sw::printdesk::test
