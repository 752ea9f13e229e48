// One copy of each shared library per process: the module, an add-on and the host program, each loaded or
// linked on its own, work on the same grid, form and entity types, the same message sink and the same module
// helper objects.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPointer>
#include <string>

#include "QtTestApp.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/MessageSink.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/grid/LikeFilter.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModuleExports.h"

namespace sw {
namespace {

// A library loaded for the length of a test.
class Loaded {
 public:
  explicit Loaded(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) ADD_FAILURE() << dlerror();
  }
  ~Loaded() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  template <typename F>
  F Get(const char* name) const {
    return handle_ == nullptr ? nullptr : reinterpret_cast<F>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

TEST(SharedLibraries, ModuleAddonAndHostShareTypesSinkAndHelpers) {
  test::QtApp();
  MessageSink* const before = &CurrentMessageSink();
  const void* const standAloneUApp = &UApp();
  Loaded module(std::string(SW_LIB_DIR) + "/libstaffwatch.so");
  Loaded addon(SW_SHARED_ADDON);
  auto addonSink = addon.Get<MessageSink* (*)()>("SharedAddonMessageSink");
  auto addonShowBox = addon.Get<int (*)(const char*)>("SharedAddonShowBox");
  auto addonGridKind = addon.Get<int (*)(QWidget*)>("SharedAddonGridKind");
  auto addonFormKind = addon.Get<int (*)(QWidget*)>("SharedAddonFormKind");
  auto addonEntityClass = addon.Get<int (*)(TClientDataSet*)>("SharedAddonEntityClass");
  auto addonUApp = addon.Get<const void* (*)()>("SharedAddonUApp");
  auto addonLikeFilter = addon.Get<const void* (*)()>("SharedAddonLikeFilter");
  auto factory = module.Get<TFormFactory>("CreatefrmUserInfo");
  ASSERT_TRUE(addonSink && addonShowBox && addonGridKind && addonFormKind && addonEntityClass && addonUApp &&
              addonLikeFilter && factory);

  // Loading the module plugged its message boxes into the one sink of the process: the host program and the
  // add-on see the module's sink, not a default of their own.
  EXPECT_NE(&CurrentMessageSink(), before);
  EXPECT_EQ(addonSink(), &CurrentMessageSink());

  // Loading the module also put its helper units in place; the add-on reaches those, not stand-alone ones of
  // a copy of its own, and shares the one grid filter.
  EXPECT_NE(addonUApp(), standAloneUApp);
  EXPECT_EQ(addonUApp(), &UApp());
  EXPECT_EQ(addonLikeFilter(), &LikeFilter());

  // A box the add-on shows reaches the sink the host program sets.
  {
    RecordingMessageSink sink;
    ScopedMessageSink scoped(sink);
    EXPECT_EQ(addonSink(), &sink);
    EXPECT_EQ(addonShowBox("来自插件"), id::kOk);
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].text, "来自插件");
  }

  // The grid of a form the module made is a grid of ours to the host program and to the add-on alike, by C++
  // type information and by Qt's meta-object.
  TApplication host;
  QPointer<QMainWindow> form = factory(&host, nullptr);
  ASSERT_FALSE(form.isNull());
  auto* grid = form->findChild<QWidget*>("dgrdsearch");
  ASSERT_NE(grid, nullptr);
  EXPECT_NE(dynamic_cast<TDBGridEh*>(grid), nullptr);
  EXPECT_NE(qobject_cast<TDBGridEh*>(grid), nullptr);
  EXPECT_EQ(addonGridKind(grid), 3);
  // The form itself is one of the module's base forms to the add-on.
  EXPECT_EQ(addonFormKind(form.data()), 3);
  EXPECT_EQ(addonFormKind(grid), 0);

  // An entity data set of the module's data library reaches the add-on as a plain data set and is an entity
  // to it.
  TSysMasterDetail entity(2001);
  EXPECT_EQ(addonEntityClass(&entity), 2001);
  TClientDataSet plain;
  EXPECT_EQ(addonEntityClass(&plain), -1);
  // The host application frees the form before the module that holds its code is unloaded.
}

}  // namespace
}  // namespace sw
