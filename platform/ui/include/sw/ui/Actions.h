#pragma once
// Actions and the action list of a form. A TAction is a QAction with the properties the forms set and read
// by name: Tag, category, caption, hint, image index and shortcut; enabled and visible are QAction's own.
// Buttons and menu items follow their action (caption, hint, image, enabled, visible) and run it when
// clicked.
#include <QAction>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sw/ui/Export.h"

namespace sw {

class TImageList;
class TActionList;

class SW_UI_EXPORT TAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(qlonglong Tag READ Tag WRITE SetTag)

 public:
  // Creates the action in `list` (which owns it), named `name`.
  TAction(TActionList& list, const std::string& name, const std::string& category = {},
          const std::string& caption = {});

  TActionList& ActionList() const { return list_; }

  std::int64_t Tag() const { return tag_; }
  void SetTag(std::int64_t tag) { tag_ = tag; }
  const std::string& Category() const { return category_; }
  void SetCategory(std::string category) { category_ = std::move(category); }

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // The hint shows as tool tip and in the status line.
  std::string Hint() const;
  void SetHint(const std::string& hint);
  // Index into the list's images (-1: none); the icon follows the image list.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  // A shortcut text such as "Ctrl+P" or "F5"; empty removes it.
  std::string ShortCutText() const;
  void SetShortCut(const std::string& keys);

  // Runs the action as a click does: triggered, then the OnExecute handler when set (an error it raises is
  // shown, a silent abort swallowed). A disabled action does nothing. True when it ran.
  bool Execute();
  std::function<void(TAction&)> OnExecute;

 private:
  void ApplyImage();

  TActionList& list_;
  std::int64_t tag_ = 0;
  std::string category_;
  int imageIndex_ = -1;
  friend class TActionList;
};

class SW_UI_EXPORT TActionList : public QObject {
  Q_OBJECT

 public:
  explicit TActionList(QObject* parent = nullptr, const std::string& name = {});

  // The images the actions' ImageIndex refers to (not owned; nullptr: none).
  void SetImages(TImageList* images);
  TImageList* Images() const { return images_; }

  // The actions in the order they were made.
  const std::vector<TAction*>& Actions() const { return actions_; }
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  // The action of that name (case-insensitive), or nullptr.
  TAction* Find(const std::string& name) const;
  // The action of that name; raises sw::Error when there is none.
  TAction& ByName(const std::string& name) const;

 private:
  friend class TAction;
  void Added(TAction* action);
  void ApplyImages();

  TImageList* images_ = nullptr;
  std::vector<TAction*> actions_;
};

}  // namespace sw
