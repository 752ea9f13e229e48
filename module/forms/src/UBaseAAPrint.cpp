// The query form's printing and export with the function's default print format.
#include "sw/common/CommonUnits.h"
#include "sw/core/Text.h"
#include "sw/forms/UBaseAA.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

constexpr const char* kDefaultFormatFilter = "DefValue='1'";

// Limits the formats to the default ones while it lives, then gives their own filter back.
class TDefaultFormats {
 public:
  explicit TDefaultFormats(TClientDataSet& formats) : formats_(formats), saved_(TFilterState::Of(formats)) {
    formats_.SetFilter(kDefaultFormatFilter);
    formats_.SetFiltered(true);
  }
  ~TDefaultFormats() {
    try {
      saved_.RestoreTo(formats_);
    } catch (...) {
    }
  }
  TDefaultFormats(const TDefaultFormats&) = delete;
  TDefaultFormats& operator=(const TDefaultFormats&) = delete;

 private:
  TClientDataSet& formats_;
  TFilterState saved_;
};

}  // namespace

void TfrmBaseAA::PrintDefault(bool preview) {
  TPopupMenu& menu = preview ? *PopMPrev : *PopMPrint;
  const QList<QAction*> items = menu.actions();
  QAction* chosen = nullptr;
  // A function without formats (nothing read, so not open) prints or previews the grid as well.
  if (PrnFormat && PrnFormat->Active()) {
    TDefaultFormats defaults(*PrnFormat);
    if (!PrnFormat->IsEmpty()) {
      PrnFormat->First();
      const std::string name = PrnFormat->FieldByName("PopName").AsString();
      for (QAction* item : items)
        if (item != items.front() && PrintItemFormatName(*item) == name) {
          chosen = item;
          break;
        }
      if (chosen != nullptr) chosen->trigger();
      return;
    }
  }
  if (!items.isEmpty()) items.front()->trigger();
}

void TfrmBaseAA::ExportByDefaultFormat(const std::string& text1, const std::string& text2) {
  if (!PrnFormat) return;
  if (!PrnFormat->Active() || PrnFormat->IsEmpty()) {
    UApp().ShowWarning(kNoExportFormat);
    return;
  }
  TDefaultFormats defaults(*PrnFormat);
  if (PrnFormat->IsEmpty()) {
    UApp().ShowWarning(kNoExportFormat);
    return;
  }
  PrnFormat->First();
  const std::string name = PrnFormat->FieldByName("PopName").AsString();
  const int bill = static_cast<int>(StrToInt64Def(PrnFormat->FieldByName("IsBill").AsString(), 0));
  ExportByFormat(name, bill, text1, text2);
}

}  // namespace sw
