// The data form's printing with the function's print formats: the print and preview menus, printing,
// previewing and exporting the print tables through the report engine, recording the print of a bill on the
// server, and the print format setup.
#include <QPrinterInfo>
#include <QSettings>
#include <mutex>

#include "sw/common/CommonUnits.h"
#include "sw/common/USystem.h"
#include "sw/core/DateTime.h"
#include "sw/core/Text.h"
#include "sw/forms/UBaseA.h"
#include "sw/grid/ReportManager.h"
#include "sw/server/sysPstInterface.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

std::mutex g_runnerMutex;
TPrnSetRunner g_runner;

// The format a menu item stands for: its PopName, kept apart from the shown text so that a "&" in the name
// is shown as it is and not taken for a hot key.
constexpr const char* kPopNameProperty = "PopName";

// Positions the formats on the first row whose PopName is `name` (exact comparison); false when none is.
bool LocateFormat(TClientDataSet& formats, const std::string& name) {
  for (formats.First(); !formats.Eof(); formats.Next())
    if (formats.FieldByName("PopName").AsString() == name) return true;
  return false;
}

// The key properties of an entity in property order.
std::vector<TSysPropDesc*> KeyProps(TSysClassEntity& entity) {
  std::vector<TSysPropDesc*> keys;
  for (int i = 1; i <= entity.ClassDesc().PropCount(); ++i)
    if (TSysPropDesc* prop = entity.ClassDesc().Prop(i); prop != nullptr && prop->IsKey != 0)
      keys.push_back(prop);
  return keys;
}

// The condition of the entity's current row: its key fields with their values quoted.
std::string RowWhere(TSysClassEntity& entity) {
  std::vector<std::string> parts;
  for (TSysPropDesc* prop : KeyProps(entity)) {
    TField* field = entity.FindField(prop->FieldName);
    const std::string value = field != nullptr ? field->AsString() : std::string();
    parts.push_back(prop->FieldName + "=" + QuotedStr(value) + " ");
  }
  return Join(parts, " and ");
}

// Runs a menu item's handler; an error is shown instead of leaving Qt's event handling.
template <class Fn>
void Guarded(Fn&& fn) {
  try {
    fn();
  } catch (...) {
    TApplication::HandleException();
  }
}

bool HasRows(const TClientDataSet* ds) {
  return ds != nullptr && ds->Active() && !ds->IsEmpty();
}

// One run of a loaded report over the form's print tables (the steps printing and exporting share). The
// destructor gives back what the run changed: the filters it replaced, the user's record, the details, the
// data set's controls and the automatic search, and releases the report, also when an error ends the run.
class TPrintRun {
 public:
  TPrintRun(TfrmBaseA& form, TReportManagerRef report, std::int32_t handle, bool savedAutoSearch)
      : form_(form), report_(std::move(report)), handle_(handle), savedAutoSearch_(savedAutoSearch) {}
  TPrintRun(const TPrintRun&) = delete;
  TPrintRun& operator=(const TPrintRun&) = delete;

  ~TPrintRun() {
    try {
      Restore();
    } catch (...) {
    }
    form_.IsAutoSearch = savedAutoSearch_;
    report_->ReleaseReport(handle_);
  }

  IReportManager& Report() { return *report_; }
  std::int32_t Handle() const { return handle_; }
  TClientDataSet* First() const {
    return form_.PrnTableList.empty() ? nullptr : form_.PrnTableList.front()->DataSet;
  }
  bool HadSelection() const { return hadSelection_; }

  // Every table as a plain table, unfiltered.
  void AddPlainTables() {
    for (const auto& t : form_.PrnTableList)
      if (t->DataSet != nullptr) report_->AddTable(handle_, *t->DataSet);
  }

  // The tables of an entity tree: the key of the user's record is taken and the first data set held still;
  // a bill limits the first table to the selected rows and every table to its Filter. `allLinked` adds
  // every table as a linked one (the export), else by its Kind.
  void AddTreeTables(bool bill, bool allLinked) {
    TClientDataSet* first = First();
    keyResult_ = form_.GetKeyValues(first, keyValues_, keyNames_);
    if (first != nullptr) {
      first->DisableControls();
      disabled_ = first;
    }
    if (bill) {
      TDBGridEh* grid = form_.PrnSelectDBGridEh;
      hadSelection_ = grid != nullptr && !grid->SelectedRows().empty();
      form_.GetSelectedWhere(grid, form_.PrnTableList.front()->Filter);
    }
    for (const auto& t : form_.PrnTableList) {
      TClientDataSet* ds = t->DataSet;
      if (ds == nullptr) continue;
      if (bill && !t->Filter.empty()) {
        replaced_.emplace_back(ds, TFilterState::Of(*ds));
        ds->SetFilter(t->Filter);
        ds->SetFiltered(true);
      }
      if (t->Kind == 1 && !allLinked) {
        report_->AddTable(handle_, *ds);
      } else {
        report_->AddLinkedTable(handle_, *ds);
      }
    }
  }

 private:
  void Restore() {
    // Only the tables whose filter was replaced get their own back; the others keep theirs.
    for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
      try {
        it->second.RestoreTo(*it->first);
      } catch (...) {
      }
    }
    replaced_.clear();
    TClientDataSet* first = First();
    if (first != nullptr) {
      if (keyResult_ > 0 && !keyNames_.empty() && first->Active())
        first->Locate(keyNames_, keyValues_, loPartialKey);
      form_.RefreshDetails(first);
    }
    if (disabled_ != nullptr) {
      disabled_->EnableControls();
      disabled_ = nullptr;
    }
  }

  TfrmBaseA& form_;
  TReportManagerRef report_;
  std::int32_t handle_;
  bool savedAutoSearch_;
  int keyResult_ = -1;
  Variant keyValues_;
  std::string keyNames_;
  TClientDataSet* disabled_ = nullptr;
  bool hadSelection_ = false;
  std::vector<std::pair<TClientDataSet*, TFilterState>> replaced_;
};

// Loads the report of the format PrnFormat stands on, with the automatic search off; null when the report
// engine or the format cannot be loaded (they report it themselves).
std::unique_ptr<TPrintRun> StartRun(TfrmBaseA& form) {
  const bool savedAutoSearch = form.IsAutoSearch;
  form.IsAutoSearch = false;
  TReportManagerRef report;
  std::int32_t handle = 0;
  try {
    GetReportManager(report);
    if (report) handle = report->LoadReport(*form.PrnFormat);
  } catch (...) {
    form.IsAutoSearch = savedAutoSearch;
    throw;
  }
  if (!report || handle == 0) {
    form.IsAutoSearch = savedAutoSearch;
    return nullptr;
  }
  return std::make_unique<TPrintRun>(form, std::move(report), handle, savedAutoSearch);
}

// Mirrors the server's print record in the first data set: "PrnTimes" one up and "PrnDate" now on the
// printed rows. The change is not logged, so nothing is sent again and changes the user has not saved yet
// stay in the log; a record the user is editing keeps its edit, which is posted as it is.
void MirrorPrintInfo(TClientDataSet& ds, bool allRows) {
  const auto mirror = [&ds] {
    const bool editing = ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
    const bool savedLog = ds.LogChanges;
    if (!editing) {
      ds.LogChanges = false;
      ds.Edit();
    }
    try {
      TField& times = ds.FieldByName("PrnTimes");
      times.SetAsInteger(times.AsInteger() + 1);
      ds.FieldByName("PrnDate").SetAsDateTime(Now());
      ds.Post();
    } catch (...) {
      ds.LogChanges = savedLog;
      throw;
    }
    ds.LogChanges = savedLog;
  };
  if (!allRows) {
    mirror();
    return;
  }
  for (ds.First(); !ds.Eof(); ds.Next()) mirror();
}

}  // namespace

std::string PrintItemFormatName(const QAction& item) {
  const QVariant name = item.property(kPopNameProperty);
  return name.isValid() ? ui::FromQ(name.toString()) : ui::FromQ(item.text());
}

std::string PrintFormatWhere(const std::string& funCode) {
  return "FunCode=" + QuotedStr(funCode) + " and IsEnabled='1' ";
}

TFilterState TFilterState::Of(const TClientDataSet& dataSet) {
  return TFilterState{dataSet.Filter(), dataSet.Filtered()};
}

void TFilterState::RestoreTo(TClientDataSet& dataSet) const {
  dataSet.SetFiltered(false);
  dataSet.SetFilter(Text);
  dataSet.SetFiltered(Filtered);
}

TPrnSetRunner SetPrnSetRunner(TPrnSetRunner runner) {
  std::lock_guard lock(g_runnerMutex);
  std::swap(g_runner, runner);
  return runner;
}

void TfrmBaseA::BuildPrintMenus() {
  try {
    PopMPrint->clear();
    PopMPrev->clear();
    TMenuItem& print = PopMPrint->AddItem("PopMPrintMenu", nullptr, kPrintItemCaption);
    connect(&print, &QAction::triggered, this,
            [this, item = &print] { Guarded([&] { PrintMenuClick(item); }); });
    TMenuItem& preview = PopMPrev->AddItem("PopMPrevMenu", nullptr, kPreviewItemCaption);
    connect(&preview, &QAction::triggered, this,
            [this, item = &preview] { Guarded([&] { PreviewMenuClick(item); }); });
    if (!PrnFormat) {
      PrnFormat = std::make_unique<TSysClassEntity>(kPrintFormatClass);
      PrnFormat->Init(LanguageType);
      PrnFormat->AutoSave = false;
    }
    PrnFormat->SearchWhere(PrintFormatWhere(FunCode()), "", 0, 1);
    if (!PrnFormat->Active()) return;
    int n = 0;
    for (PrnFormat->First(); !PrnFormat->Eof(); PrnFormat->Next()) {
      const std::string name = PrnFormat->FieldByName("PopName").AsString();
      const std::int64_t tag = StrToInt64Def(PrnFormat->FieldByName("IsBill").AsString(), 0);
      ++n;
      for (const bool isPreview : {false, true}) {
        TPopupMenu& menu = isPreview ? *PopMPrev : *PopMPrint;
        TMenuItem& item = menu.AddItem(menu.objectName().toStdString() + "Format" + IntToStr(n));
        QString shown = ui::ToQ(name);
        item.setText(shown.replace("&", "&&"));  // shown as it is: no hot key
        item.setProperty(kPopNameProperty, ui::ToQ(name));
        item.setData(QVariant::fromValue<qlonglong>(tag));
        connect(&item, &QAction::triggered, this, [this, isPreview, ptr = &item] {
          Guarded([&] { isPreview ? PreviewFormatClick(ptr) : PrintFormatClick(ptr); });
        });
      }
    }
  } catch (...) {
  }
}

void TfrmBaseA::PrintFormatClick(QObject* sender) {
  PrintByFormat(sender, false);
}

void TfrmBaseA::PreviewFormatClick(QObject* sender) {
  PrintByFormat(sender, true);
}

void TfrmBaseA::PrintByFormat(QObject* sender, bool preview) {
  // 1. A printer must be known.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    UApp().ShowError(kNoPrinter);
    return;
  }
  QString current = QPrinterInfo::defaultPrinterName();
  if (current.isEmpty()) current = QPrinterInfo::availablePrinterNames().front();
  std::string printerName = ui::FromQ(current);
  // 2. The format of the item.
  auto* item = qobject_cast<QAction*>(sender);
  if (item == nullptr || !HasRows(PrnFormat.get())) return;
  if (!LocateFormat(*PrnFormat, PrintItemFormatName(*item))) return;
  const bool bill = item->data().toLongLong() == 1;
  // 3. The report.
  std::unique_ptr<TPrintRun> run = StartRun(*this);
  if (!run) return;
  IReportManager& report = run->Report();
  const std::int32_t h = run->Handle();
  if (PrnTableList.empty()) return;
  // 4. Plain tables: all of them, unfiltered; nothing is recorded.
  if (PrnTableList.front()->Kind == 1) {
    run->AddPlainTables();
    if (preview) {
      report.PreviewReport(h);
    } else if (PrnUseDefultPrinter) {
      report.PrintReportTo(h, printerName, 0, 1);
    } else {
      report.PrintReport(h, 1);
    }
    return;
  }
  // 5.-6. The tables of the entity tree, a bill limited to the selected rows.
  run->AddTreeTables(bill, false);
  // 7. Preview or print.
  TClientDataSet* first = run->First();
  if (!HasRows(first)) {
    UApp().ShowError(kNothingToPrint);
    return;
  }
  if (preview) {
    report.PreviewReport(h);
    return;
  }
  bool printed;
  if (PrnUseDefultPrinter) {
    std::string configured;
    GetPrinterName(configured);
    if (!configured.empty()) printerName = configured;
    printed = report.PrintReportTo(h, printerName, 0, 1);
  } else {
    printed = report.PrintReport(h, 1);
  }
  // A print the user cancelled or that failed is not recorded.
  if (!bill || !printed) return;
  const int rc = UpdatePrintInfo(first, PrnTableList.front()->Filter);
  if (rc < 1) {
    UApp().ShowInfo(rc == -2 ? kPrintInfoNoRows : kPrintInfoFailed);
    return;
  }
  if (first->FindField("PrnTimes") != nullptr && first->FindField("PrnDate") != nullptr)
    MirrorPrintInfo(*first, run->HadSelection());
}

int TfrmBaseA::UpdatePrintInfo(TClientDataSet* dataSet, const std::string& condition) {
  if (!HasRows(dataSet) || dataSet->FindField("PrnTimes") == nullptr ||
      dataSet->FindField("PrnDate") == nullptr)
    return 1;
  // Without a condition the server would count a print on every row of the table.
  if (Trim(condition).empty()) return -2;
  auto* entity = dynamic_cast<TSysClassEntity*>(dataSet);
  if (entity == nullptr) return 0;  // no class to record it in
  std::string error;
  return SetPrintTimes(entity->ClassID(), condition, error);
}

void TfrmBaseA::GetSelectedWhere(TDBGridEh* grid, std::string& text) {
  text.clear();
  if (grid == nullptr || grid->DataSource() == nullptr) return;
  auto* entity = dynamic_cast<TSysClassEntity*>(grid->DataSource()->DataSet());
  if (entity == nullptr || !entity->Active() || entity->IsEmpty()) return;
  const std::vector<int> rows = grid->SelectedRows();
  if (rows.empty()) {
    text = RowWhere(*entity);
    return;
  }
  // The rows are read where they stand: moving the data set would make the grid drop its selection.
  std::vector<std::string> parts;
  for (int row : rows) {
    entity->BeginDisplayRecord(row + 1);
    try {
      parts.push_back(RowWhere(*entity));
    } catch (...) {
      entity->EndDisplayRecord();
      throw;
    }
    entity->EndDisplayRecord();
  }
  text = Join(parts, " or ");
}

int TfrmBaseA::GetKeyValues(TClientDataSet* dataSet, Variant& values, std::string& names) {
  values = Variant(std::string());
  names.clear();
  if (!HasRows(dataSet)) return -1;
  std::vector<Variant> items;
  std::vector<std::string> fields;
  if (auto* entity = dynamic_cast<TSysClassEntity*>(dataSet)) {
    for (TSysPropDesc* prop : KeyProps(*entity)) {
      TField* field = entity->FindField(prop->FieldName);
      if (field == nullptr) continue;
      fields.push_back(prop->FieldName);
      items.push_back(field->Value());
    }
  }
  names = Join(fields, ";");
  values = Variant::Array(std::move(items));
  return 1;
}

void TfrmBaseA::ExportByFormat(const std::string& name, int bill, const std::string& text1,
                               const std::string& text2) {
  if (!HasRows(PrnFormat.get()) || !LocateFormat(*PrnFormat, name)) {
    UApp().ShowWarning(kNoExportFormat);
    return;
  }
  std::unique_ptr<TPrintRun> run = StartRun(*this);
  if (!run || PrnTableList.empty()) return;
  if (PrnTableList.front()->Kind == 1) {
    run->AddPlainTables();
    run->Report().ExportReport(run->Handle(), text1, text2);
    return;
  }
  run->AddTreeTables(bill == 1, true);
  if (!HasRows(run->First())) {
    UApp().ShowError(kNothingToPrint);
    return;
  }
  run->Report().ExportReport(run->Handle(), text1, text2);
}

void TfrmBaseA::RefreshDetails(TClientDataSet* entity) {
  auto* master = dynamic_cast<TSysMasterDetail*>(entity);
  if (master == nullptr) return;
  for (const auto& [name, detail] : master->Details())
    if (detail != nullptr && detail->Active()) detail->RefreshFromMaster();
}

void TfrmBaseA::GetPrinterName(std::string& name) {
  name.clear();
  if (FunCode().empty()) return;
  const QSettings settings(ui::ToQ(TUSystem().GetAppPath() + kPrinterSettingsFile), QSettings::IniFormat);
  name = ui::FromQ(settings.value(ui::ToQ(std::string(kPrinterNamesSection) + "/" + FunCode())).toString());
}

void TfrmBaseA::actPrintSetExecute() {
  if (PrnTableList.empty() || prnSetOpen_) return;
  TPrnSetRunner runner;
  {
    std::lock_guard lock(g_runnerMutex);
    runner = g_runner;
  }
  TClientDataSet* first = PrnTableList.front()->DataSet;
  {
    // The user's record and the automatic search come back also when the setup ends in an error.
    struct Back {
      TfrmBaseA& form;
      TClientDataSet* ds;
      TBookmark mark;
      bool autoSearch;
      ~Back() {
        form.prnSetOpen_ = false;
        try {
          if (ds != nullptr && ds->Active() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
        } catch (...) {
        }
        form.IsAutoSearch = autoSearch;
      }
    } back{*this, first, first != nullptr && first->Active() ? first->GetBookmark() : TBookmark{},
           IsAutoSearch};
    IsAutoSearch = false;
    if (runner) {
      prnSetOpen_ = true;
      runner(*this, FunCode(), PrnTableList);
      prnSetOpen_ = false;
      BuildPrintMenus();
    }
  }
  if (PrnTableList.front()->Kind != 1) RefreshDetails(first);
}

}  // namespace sw
