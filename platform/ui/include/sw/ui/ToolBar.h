#pragma once
// Toolbars of the forms: named buttons that follow their actions, separators, one or two rows of buttons,
// captions under the images or images only. The buttons sit in one band inside the QToolBar, which the
// form puts in its tool bar area.
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "sw/ui/Export.h"

class QMenu;

namespace sw {

class TAction;
class TImageList;
class TToolBar;
namespace ui {
class FlowLayout;
}

enum class TToolButtonStyle { tbsButton, tbsDropDown, tbsSeparator, tbsDivider };

class SW_UI_EXPORT TToolButton : public QToolButton {
  Q_OBJECT

 public:
  TToolButton(TToolBar& bar, const std::string& name, TToolButtonStyle style);

  TToolButtonStyle Style() const { return style_; }
  bool IsSeparator() const {
    return style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider;
  }

  // The action the button shows and runs (caption, hint, image, enabled, visible follow it); nullptr: none.
  void SetAction(TAction* action);
  TAction* Action() const { return action_; }
  // The menu of a drop-down button (not owned).
  void SetDropDownMenu(QMenu* menu);

  // The button's own visibility; it shows when that is on and its action (if any) is visible.
  void SetShown(bool shown);
  bool Shown() const { return shown_; }
  // Whether the bar shows it (own visibility and the action's).
  bool IsVisibleOnBar() const;

 public:
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Update();

  TToolBar& bar_;
  TToolButtonStyle style_;
  TAction* action_ = nullptr;
  bool shown_ = true;
  int width_ = 0;  // the width last laid out
};

class SW_UI_EXPORT TToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit TToolBar(QWidget* parent = nullptr, const std::string& name = {});

  // Appends a button (optionally bound to an action) or a separator.
  TToolButton& AddButton(const std::string& name, TAction* action = nullptr,
                         TToolButtonStyle style = TToolButtonStyle::tbsButton);
  TToolButton& AddSeparator(const std::string& name, bool shown = true);

  const std::vector<TToolButton*>& Buttons() const { return buttons_; }
  TToolButton* FindButton(const std::string& name) const;

  // One or two rows of buttons: the bar is that many buttons high and wraps its buttons into the second row
  // when the first is full.
  int RowCount() const { return rows_; }
  void SetRowCount(int rows);
  // Button size (43 x 35 by default) and separator width (8).
  void SetButtonSize(int width, int height);
  int ButtonWidth() const { return buttonWidth_; }
  int ButtonHeight() const { return buttonHeight_; }
  int SeparatorWidth() const { return 8; }
  // Captions under the images, or images only.
  void SetShowCaptions(bool show);
  bool ShowCaptions() const { return showCaptions_; }
  // The images of the buttons' actions come at this list's size.
  void SetImages(TImageList* images);

  // Hides every shown separator that no shown button follows before the next separator or the end.
  void HideExtraSeparators();
  // Hides the extra separators and lays the buttons out again.
  void Arrange();

 private:
  friend class TToolButton;
  void Relayout();

  QWidget* band_ = nullptr;  // child holding the buttons, owned by Qt
  ui::FlowLayout* layout_ = nullptr;
  std::vector<TToolButton*> buttons_;
  int rows_ = 1;
  int buttonWidth_ = 43;
  int buttonHeight_ = 35;
  bool showCaptions_ = true;
};

}  // namespace sw
