#pragma once
// The functions of the clientkit add-on (libclientkit.so): the condition dialog of an entity's class and the
// explanation of a saved condition or of the dialog's notation into a condition text of the entity. The
// module never links the add-on: it loads it by file name on each use (dlopen) and looks the two functions up
// by their exported names (dlsym); after a successful call the add-on stays loaded. This header is the whole
// contract between the two sides; both include it.
//
// Conventions of both functions:
// - C linkage, exported under the names kShowFrmWhere and kExplainWhere.
// - The entity is the module's own entity (the add-on and the module share one copy of the platform
//   libraries); the add-on reads its class description and may search with it.
// - Texts are UTF-8. The in-text is zero-terminated and may be null (read as empty). The out-text goes back
//   through the sink the caller supplies: the add-on calls it at most once, before it returns, with the whole
//   text, which is valid only during the call (the caller copies it). When the sink is not called the
//   caller's text stays as it was. Nothing allocated by one side is freed by the other.
// - The result is negative on failure (a damaged saved condition, a cancelled dialog where a text was
//   required); the add-on has then told the user why. No C++ exception leaves the add-on.
// - Both run on the user-interface thread; the dialog is modal and shown through sw::ui::RunModal, so tests
//   and scripted runs drive it with a modal driver.
#include <cstddef>

namespace sw {
class TSysClassEntity;
}  // namespace sw

// File name the module loads (next to itself or on the library path).
inline constexpr const char* kClientKitLibrary = "libclientkit.so";
inline constexpr const char* kShowFrmWhere = "ShowFrmWhere";
inline constexpr const char* kExplainWhere = "ExplainWhere";
// The mode the list forms pass to the condition dialog.
inline constexpr int kWhereDialogListMode = 101;

extern "C" {

// Receives an out-text: `text` points to `length` bytes of UTF-8 followed by a terminating zero byte.
using ClientKitTextSink = void (*)(void* context, const char* text, std::size_t length);

// Shows the condition dialog for the entity's class, starting from `text`. `mode` carries a mode in (the list
// forms pass kWhereDialogListMode) and a result out. The out-text is the chosen or entered condition.
using TShowFrmWhere = int (*)(sw::TSysClassEntity* entity, const char* text, ClientKitTextSink sink,
                              void* context, int* mode);
// Turns `text` (the name of a saved condition of the entity's class, or a condition in the dialog's
// notation) into a condition text of the entity's condition language, given back through the sink.
using TExplainWhere = int (*)(sw::TSysClassEntity* entity, const char* text, ClientKitTextSink sink,
                              void* context);
}
