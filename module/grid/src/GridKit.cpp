/*
 * Wraps the gridkit add-on's grid dialogs, column-layout storage and exports, and applies the find
 * and filter answers that come back from those dialogs. Each add-on call goes through CallGridKit,
 * which loads the library for that one call. A text answer comes back through StoreGridKitText
 * into a local string. A find answer becomes a Locate on the grid's open data set. A filter answer
 * becomes either a filter expression or the shared TLikeFilter, attached as the record filter.
 */
#include "sw/grid/GridKit.h"

#include <cstddef>

#include "GridKitCall.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/grid/GridKitApi.h"
#include "sw/grid/LikeFilter.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"

// Receives an out-text of the add-on into the std::string the context points to.
extern "C" {
static void StoreGridKitText(void* context, const char* text, std::size_t length) {
  if (context != nullptr && text != nullptr) static_cast<std::string*>(context)->assign(text, length);
}
}

namespace sw {

using grid::CallGridKit;
using grid::LibraryHandle;
using grid::TakesApplication;

namespace {

TClientDataSet* OpenDataSetOf(TDBGridEh& grid) {
  return grid.DataSource() != nullptr ? grid.DataSource()->OpenDataSet() : nullptr;
}

// Runs one of the two request dialogs (find, filter) and returns its answer; empty when cancelled or failed.
std::string AskRequest(const char* function, TDBGridEh& grid) {
  std::string text;
  CallGridKit(function, TakesApplication::Yes, [&](LibraryHandle& library) {
    // CallGridKit has already checked that this function exists, so the lookup is not null. text
    // stays empty unless the add-on calls back.
    return library.Function<TxtShowLocate>(function)(Application(), &grid, StoreGridKitText, &text);
  });
  return text;
}

void Export(const char* function, TDBGridEh& grid, const std::string& fileName) {
  CallGridKit(function, TakesApplication::Yes, [&](LibraryHandle& library) {
    return library.Function<TDbToFile>(function)(Application(), &grid, fileName.c_str());
  });
}

void RequireField(TClientDataSet& ds, const std::string& name) {
  if (ds.FindField(name) == nullptr) throw Error("Field '" + name + "' not found");
}

}  // namespace

bool ShowLocate(TDBGridEh& grid) {
  if (OpenDataSetOf(grid) == nullptr) return false;
  return ApplyLocateRequest(grid, AskRequest(kXtShowLocate, grid));
}

bool ApplyLocateRequest(TDBGridEh& grid, const std::string& request) {
  TClientDataSet* ds = OpenDataSetOf(grid);
  // An empty or one-character answer locates nothing.
  if (ds == nullptr || request.size() <= 1) return false;
  // part0 "|" fields "|" value "|" case "|" partial; part0 is not used.
  std::vector<std::string> parts = Split(request, '|');
  // Padding to five parts makes any missing part empty: "x|Name|Bob" locates Name = "Bob"
  // case-insensitively and as a whole key.
  parts.resize(std::max<std::size_t>(parts.size(), 5));
  TLocateOptions options = 0;
  if (parts[3] != "1") options |= loCaseInsensitive;
  if (parts[4] == "1") options |= loPartialKey;
  bool found = false;
  try {
    found = ds->Locate(parts[1], Variant(parts[2]), options);
  } catch (...) {
    UApp().ShowInfo("数据类型不一致！");
    return false;
  }
  if (!found) UApp().ShowInfo("没有找到相应的数据行！");
  return found;
}

bool ShowFilter(TDBGridEh& grid) {
  if (OpenDataSetOf(grid) == nullptr) return false;
  ApplyFilterRequest(grid, AskRequest(kXtShowFilter, grid));
  return false;
}

void ApplyFilterRequest(TDBGridEh& grid, const std::string& request) {
  TClientDataSet* ds = OpenDataSetOf(grid);
  if (ds == nullptr || request.size() <= 1) return;
  const std::size_t bar = request.find('|');
  const std::string flags = request.substr(0, bar);
  const std::string cond = bar == std::string::npos ? std::string() : request.substr(bar + 1);
  // The third character of the part before the first "|" selects operator mode, so "00|Name 包含
  // Bob" is not in operator mode.
  const bool operatorMode = flags.size() >= 3 && flags[2] == '1';
  try {
    // Filtering is turned off before the expression, handler and shared filter change, and turned
    // back on only at the end. An error along the way leaves it off.
    ds->SetFiltered(false);
    // The field name is the condition's text up to its first space: "Name >= 10" names Name.
    const std::string name = Trim(cond.substr(0, cond.find(' ')));
    TLikeFilter& like = LikeFilter();
    ds->SetFilter("");
    like.FieldName = name;
    if (!operatorMode) {
      // Outside operator mode only "contains" goes through TLikeFilter: "Name 包含 Bob" sets Value
      // to "Bob". Any other condition becomes the data set's own filter expression, with the
      // shared handler removed.
      const std::string contains = name + kLikeOperatorTexts[loContains];
      if (cond.starts_with(contains)) {
        like.Value = Trim(cond.substr(contains.size()));
        like.Operator = loContains;
        RequireField(*ds, name);
        TLikeFilter::Attach(*ds);
      } else {
        ds->SetOnFilterRecord(nullptr);
        ds->SetFilter(cond);
      }
    } else {
      // The first operator text that follows the field name decides; with none, the previous value and
      // operator stay in force for the new field.
      for (int op = 0; op < kLikeOperatorCount; ++op) {
        // Each operator text carries its spaces. "Name <= 5" therefore skips op 0 (" < " needs a
        // space after "<"), matches op 1 and gives Value "5".
        const std::string prefix = name + kLikeOperatorTexts[op];
        if (cond.starts_with(prefix)) {
          like.Value = Trim(cond.substr(prefix.size()));
          like.Operator = static_cast<std::int16_t>(op);
          break;
        }
      }
      // A field the data set does not have is a wrong condition, not a filter that hides every row.
      if (!cond.empty()) RequireField(*ds, name);
      TLikeFilter::Attach(*ds);
    }
    // An empty condition ends filtering.
    ds->SetFiltered(!cond.empty());
  } catch (...) {
    // A missing field (from RequireField) or any other data-set error lands here, with filtering
    // left off.
    UApp().ShowError("错误的过滤条件!");
  }
}

bool ShowColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode) {
  return CallGridKit(kXtShowColumn, TakesApplication::Yes, [&](LibraryHandle& library) {
    return library.Function<TxtShowColumn>(kXtShowColumn)(Application(), &grid, layoutKey.c_str(),
                                                          userCode.c_str());
  });
}

void SaveColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode) {
  // Layout storage passes no application object, so no SetOldApplication runs afterwards.
  CallGridKit(kSaveCurrentColumns, TakesApplication::No, [&](LibraryHandle& library) {
    return library.Function<TSaveCurrentColumns>(kSaveCurrentColumns)(&grid, layoutKey.c_str(),
                                                                      userCode.c_str());
  });
}

void LoadColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode) {
  // An empty user code falls back to the session's current user.
  const std::string code = userCode.empty() ? GetCurUserCode() : userCode;
  CallGridKit(kLoadCurrentColumns, TakesApplication::No, [&](LibraryHandle& library) {
    return library.Function<TLoadCurrentColumns>(kLoadCurrentColumns)(&grid, layoutKey.c_str(), code.c_str());
  });
}

void ExportRtf(TDBGridEh& grid, const std::string& fileName) {
  Export(kDbToRtf, grid, fileName);
}
void ExportCsv(TDBGridEh& grid, const std::string& fileName) {
  Export(kDbToCSV, grid, fileName);
}
void ExportExcel(TDBGridEh& grid, const std::string& fileName) {
  Export(kDbToExcel, grid, fileName);
}
void ExportText(TDBGridEh& grid, const std::string& fileName) {
  Export(kDbToTxt, grid, fileName);
}
void ExportHtml(TDBGridEh& grid, const std::string& fileName) {
  Export(kDbToHtml, grid, fileName);
}

}  // namespace sw
