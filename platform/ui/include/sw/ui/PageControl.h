#pragma once
// A page control: named tab sheets with captions, pages that can be taken off the tab row, and a page
// change that the form may refuse. OnChanging is asked before the user moves to another page (the old page
// still active); OnChange follows an accepted change. Setting the active page in code asks nobody.
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "sw/ui/Export.h"

namespace sw {

class TPageControl;

class SW_UI_EXPORT TTabSheet : public QWidget {
  Q_OBJECT

 public:
  TTabSheet(TPageControl& control, const std::string& name, const std::string& caption = {});

  TPageControl& PageControl() const { return control_; }
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // Whether the sheet has a tab (a sheet without one cannot be chosen by the user).
  bool TabVisible() const;
  void SetTabVisible(bool visible);
  // Position among the control's sheets.
  int PageIndex() const;

 private:
  TPageControl& control_;
};

class SW_UI_EXPORT TPageControl : public QTabWidget {
  Q_OBJECT

 public:
  explicit TPageControl(QWidget* parent = nullptr, const std::string& name = {});

  TTabSheet& AddPage(const std::string& name, const std::string& caption = {});
  int PageCount() const { return count(); }
  TTabSheet* Page(int index) const;
  TTabSheet* FindPage(const std::string& name) const;

  TTabSheet* ActivePage() const;
  int ActivePageIndex() const { return active_; }
  // Makes a page active without asking OnChanging (as code does); OnChange follows.
  void SetActivePage(TTabSheet* page);
  void SetActivePageIndex(int index);
  // Moves to a page as the user does: OnChanging may refuse. True when the page is active afterwards.
  bool SelectPage(TTabSheet* page);

  // Asked before a change made by the user; setting `allow` false keeps the current page.
  std::function<void(TPageControl&, bool& allow)> OnChanging;
  std::function<void(TPageControl&)> OnChange;

 private:
  void CurrentChanged(int index);

  int active_ = -1;
  bool byCode_ = false;
  bool reverting_ = false;
};

}  // namespace sw
