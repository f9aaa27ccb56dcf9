#include "orvel/core/ResetSteps.h"

#include <algorithm>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"

namespace orvel {
namespace {

struct Entry {
  std::uint64_t id;
  ResetStage stage;
  std::string name;
  std::function<void()> step;
};

std::vector<Entry>& entries() {
  static std::vector<Entry> list;
  return list;
}

std::uint64_t nextId = 1;

void remove(std::uint64_t id) {
  if (id == 0) return;
  auto& list = entries();
  list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }),
             list.end());
}

}  // namespace

ResetStep::ResetStep(ResetStage stage, std::string name, std::function<void()> step)
    : id_(nextId++) {
  auto& list = entries();
  // Kept sorted by stage; a new step goes after the others of its stage.
  auto at = std::upper_bound(list.begin(), list.end(), stage,
                             [](ResetStage s, const Entry& e) { return s < e.stage; });
  list.insert(at, Entry{id_, stage, std::move(name), std::move(step)});
}

ResetStep::ResetStep(ResetStep&& other) noexcept : id_(other.id_) { other.id_ = 0; }

ResetStep& ResetStep::operator=(ResetStep&& other) noexcept {
  if (this != &other) {
    remove(id_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

ResetStep::~ResetStep() { remove(id_); }

void runResetSteps() {
  // A step may register or remove others (a component destroyed by a step): run over a copy of
  // the ids and skip what left meanwhile.
  std::vector<std::uint64_t> ids;
  for (const Entry& e : entries()) ids.push_back(e.id);
  for (std::uint64_t id : ids) {
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
    if (it == list.end()) continue;
    std::function<void()> step = it->step;
    engine::guarded(engine::cat("Reset step '", it->name, "' failed: "), step);
  }
}

}  // namespace orvel
