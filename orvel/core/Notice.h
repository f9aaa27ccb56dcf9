// A notice that a component of a lower layer raises and components of higher layers subscribe
// to, so the lower one tells what happened without knowing who cares (the settings component
// telling the slideshow that the host's platform is known, for one).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"

namespace orvel {

template <class... Args>
class Notice {
  struct Entry {
    std::uint64_t id;
    std::function<void(Args...)> call;
  };
  struct State {
    std::vector<Entry> entries;
    std::uint64_t next = 1;
  };

 public:
  // Leaves the notice when destroyed, so a subscriber is never called after its owner went. It
  // may outlive the notice itself.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept
        : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        leave();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { leave(); }

   private:
    friend class Notice;
    Subscription(std::weak_ptr<State> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    void leave() {
      if (auto s = state_.lock())
        std::erase_if(s->entries, [id = id_](const Entry& e) { return e.id == id; });
      id_ = 0;
    }
    std::weak_ptr<State> state_;
    std::uint64_t id_ = 0;
  };

  explicit Notice(std::string name) : name_(std::move(name)) {}

  [[nodiscard]] Subscription subscribe(std::function<void(Args...)> call) {
    const std::uint64_t id = state_->next++;
    state_->entries.push_back({id, std::move(call)});
    return Subscription(state_, id);
  }

  // Calls every subscriber in the order they subscribed. One that throws is logged and the
  // others are still called; one that leaves meanwhile (its owner destroyed) is not called.
  void raise(Args... args) const {
    std::vector<std::uint64_t> ids;
    for (const Entry& e : state_->entries) ids.push_back(e.id);
    for (std::uint64_t id : ids) {
      auto& list = state_->entries;
      auto it = std::find_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
      if (it == list.end()) continue;
      std::function<void(Args...)> call = it->call;
      engine::guarded(engine::cat(name_, " subscriber failed: "), [&] { call(args...); });
    }
  }

 private:
  std::string name_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvel
