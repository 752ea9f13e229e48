#pragma once
// The current owner of a process-wide role that several loaded copies of one library can hold at once (two
// modules of one host share the common units and the server interface). The newest live owner is current;
// when it goes, the one registered before it becomes current again instead of leaving the role empty.
// Slots are plain pointers in a fixed array, so the registry stays valid while the process exits and the
// libraries' destructors run in any order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <type_traits>

namespace sw {

template <typename T, std::size_t Capacity = 16>
class CurrentOwner {
 public:
  // Makes `owner` current (again). Beyond the capacity the oldest owners are forgotten.
  void Register(T* owner) {
    std::lock_guard lock(mutex_);
    RemoveLocked(owner);
    if (count_ == Capacity) {
      std::copy(owners_.begin() + 1, owners_.end(), owners_.begin());
      --count_;
    }
    owners_[count_++] = owner;
    current_.store(owner);
  }
  // Forgets `owner`; the newest owner left becomes current, or none.
  void Unregister(T* owner) {
    std::lock_guard lock(mutex_);
    RemoveLocked(owner);
    current_.store(count_ ? owners_[count_ - 1] : nullptr);
  }
  T* Current() const { return current_.load(); }

 private:
  void RemoveLocked(T* owner) {
    auto* end = owners_.begin() + count_;
    auto* it = std::remove(owners_.begin(), end, owner);
    count_ = static_cast<std::size_t>(it - owners_.begin());
  }

  std::mutex mutex_;
  std::array<T*, Capacity> owners_{};
  std::size_t count_ = 0;
  std::atomic<T*> current_{nullptr};
};

static_assert(std::is_trivially_destructible_v<CurrentOwner<int>>,
              "the registry must outlive the destructors of the libraries that use it");

}  // namespace sw
