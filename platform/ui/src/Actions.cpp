/*
 * Actions carry a caption, hint, shortcut and an image index, and each registers with its action
 * list on construction. The list keeps the actions it knows, drops an action once it is destroyed,
 * and pushes its image list's icons to every action whenever that image list changes or goes away.
 * Lookups by name go through the list.
 */
#include "sw/ui/Actions.h"

#include <QKeySequence>
#include <algorithm>

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/Application.h"
#include "sw/ui/ImageList.h"
#include "sw/ui/QtText.h"

namespace sw {

TAction::TAction(TActionList& list, const std::string& name, const std::string& category,
                 const std::string& caption)
    : QAction(&list), list_(list), category_(category) {
  setObjectName(ui::ToQ(name));
  SetCaption(caption);
  // Registers the action in the list, which drops it again when the action is destroyed.
  list.Added(this);
  // Buttons, menu items and shortcuts trigger the action; the handler runs inside Qt's event handling,
  // which cannot carry an error on.
  connect(this, &QAction::triggered, this, [this] {
    if (!OnExecute) return;
    try {
      OnExecute(*this);
    } catch (...) {
      TApplication::HandleException();
    }
  });
}

std::string TAction::Caption() const {
  return ui::FromQ(text());
}

void TAction::SetCaption(const std::string& caption) {
  setText(ui::ToQ(caption));
  // Icon text follows the caption, so text shown beside a tool button matches the caption.
  setIconText(ui::ToQ(caption));
}

std::string TAction::Hint() const {
  return ui::FromQ(statusTip());
}

void TAction::SetHint(const std::string& hint) {
  setStatusTip(ui::ToQ(hint));
  // The tooltip falls back to the caption at the moment of the call; a later SetCaption does not
  // refresh it.
  setToolTip(ui::ToQ(hint.empty() ? Caption() : hint));
}

void TAction::SetImageIndex(int index) {
  imageIndex_ = index;
  ApplyImage();
}

void TAction::ApplyImage() {
  // With no image list, or an index outside it (such as -1), the action gets a null icon and so
  // shows no image.
  setIcon(list_.Images() != nullptr ? list_.Images()->Icon(imageIndex_) : QIcon());
}

std::string TAction::ShortCutText() const {
  return ui::FromQ(shortcut().toString(QKeySequence::PortableText));
}

void TAction::SetShortCut(const std::string& keys) {
  setShortcut(QKeySequence(ui::ToQ(keys), QKeySequence::PortableText));
}

bool TAction::Execute() {
  // A disabled action is not triggered and OnExecute does not run.
  if (!isEnabled()) return false;
  trigger();
  return true;
}

TActionList::TActionList(QObject* parent, const std::string& name) : QObject(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
}

void TActionList::Added(TAction* action) {
  actions_.push_back(action);
  connect(action, &QObject::destroyed, this, [this, action] { std::erase(actions_, action); });
}

void TActionList::SetImages(TImageList* images) {
  // Cuts the old image list's connections so its Changed and destroyed signals no longer reach
  // this list.
  if (images_ != nullptr) disconnect(images_, nullptr, this, nullptr);
  images_ = images;
  if (images_ != nullptr) {
    connect(images_, &TImageList::Changed, this, &TActionList::ApplyImages);
    // When the image list dies, every action loses its icon.
    connect(images_, &QObject::destroyed, this, [this] {
      images_ = nullptr;
      ApplyImages();
    });
  }
  ApplyImages();
}

void TActionList::ApplyImages() {
  for (TAction* a : actions_) a->ApplyImage();
}

TAction* TActionList::Find(const std::string& name) const {
  // The first action whose name matches wins.
  for (TAction* a : actions_)
    if (SameText(ui::FromQ(a->objectName()), name)) return a;
  return nullptr;
}

TAction& TActionList::ByName(const std::string& name) const {
  if (TAction* a = Find(name)) return *a;
  throw Error("Action '" + name + "' not found");
}

}  // namespace sw
