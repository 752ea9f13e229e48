/*
 * Owns the six helper objects of one CommonUnits and makes that instance current. Init creates the
 * objects and registers the instance with g_current, and Done unregisters it before freeing them.
 * The free accessors ask g_current for the current units and fall back to one process-wide
 * StandIns when there are none.
 */
#include "sw/common/CommonUnits.h"

#include "sw/core/CurrentOwner.h"
#include "sw/core/Error.h"

namespace sw {
namespace {

// The units of the newest loaded module that has them; stand-ins when none has.
CurrentOwner<const CommonUnits> g_current;

// Built once, on the first accessor call made while no units are current, and kept for the life of
// the process.
struct StandIns {
  TUString uString;
  TUNumeric uNumeric;
  TUSystem uSystem;
  TUApp uApp;
  TErrInfo errInfo;
  TInteInfo inteInfo;
};

StandIns& Stand() {
  static StandIns s;
  return s;
}

// After Done, this raises for example "The common unit TUString is not initialised".
template <typename T>
T& Require(const std::unique_ptr<T>& p, const char* name) {
  if (!p) throw Error(std::string("The common unit ") + name + " is not initialised");
  return *p;
}

}  // namespace

// Initialised tests inteInfo_, which is created last, so a second call keeps the objects but still
// registers again.
void CommonUnits::Init() {
  if (!Initialised()) {
    uString_ = std::make_unique<TUString>();
    uNumeric_ = std::make_unique<TUNumeric>();
    uSystem_ = std::make_unique<TUSystem>();
    uApp_ = std::make_unique<TUApp>();
    errInfo_ = std::make_unique<TErrInfo>();
    inteInfo_ = std::make_unique<TInteInfo>();
  }
  g_current.Register(this);
}

// Unregistering first keeps the free accessors off objects being reset, and a second Done, such as
// the destructor's, only resets empty pointers.
void CommonUnits::Done() {
  g_current.Unregister(this);
  inteInfo_.reset();
  errInfo_.reset();
  uApp_.reset();
  uSystem_.reset();
  uNumeric_.reset();
  uString_.reset();
}

TUString& CommonUnits::UString() const {
  return Require(uString_, "TUString");
}
TUNumeric& CommonUnits::UNumeric() const {
  return Require(uNumeric_, "TUNumeric");
}
TUSystem& CommonUnits::USystem() const {
  return Require(uSystem_, "TUSystem");
}
TUApp& CommonUnits::UApp() const {
  return Require(uApp_, "TUApp");
}
const TErrInfo& CommonUnits::ErrInfo() const {
  return Require(errInfo_, "TErrInfo");
}
const TInteInfo& CommonUnits::InteInfo() const {
  return Require(inteInfo_, "TInteInfo");
}

TUString& UString() {
  const CommonUnits* u = g_current.Current();
  return u ? u->UString() : Stand().uString;
}
TUNumeric& UNumeric() {
  const CommonUnits* u = g_current.Current();
  return u ? u->UNumeric() : Stand().uNumeric;
}
TUSystem& USystem() {
  const CommonUnits* u = g_current.Current();
  return u ? u->USystem() : Stand().uSystem;
}
TUApp& UApp() {
  const CommonUnits* u = g_current.Current();
  return u ? u->UApp() : Stand().uApp;
}
const TErrInfo& ErrInfo() {
  const CommonUnits* u = g_current.Current();
  return u ? u->ErrInfo() : Stand().errInfo;
}
const TInteInfo& InteInfo() {
  const CommonUnits* u = g_current.Current();
  return u ? u->InteInfo() : Stand().inteInfo;
}

}  // namespace sw
