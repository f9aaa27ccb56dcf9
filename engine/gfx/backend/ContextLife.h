// Private to engine/gfx: how GL resources find their context when they are released.
#pragma once

#include <memory>

namespace engine {

class GpuContext;

// Shared by a context with everything made from it; reset when the context goes, so a
// resource outliving it skips its GL deletes instead of deleting names of another context.
struct ContextLife {
  GpuContext* context = nullptr;
};

// Makes the resource's context current for the scope (restoring the previous one after), so
// deletes never land in another context that happens to be current.
class ContextScope {
 public:
  explicit ContextScope(const std::weak_ptr<ContextLife>& life);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
  // False when the context is gone: skip the GL calls.
  bool alive() const { return context_ != nullptr; }

 private:
  GpuContext* context_ = nullptr;
  GpuContext* previous_ = nullptr;
};

}  // namespace engine
