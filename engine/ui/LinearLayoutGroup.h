// Children in a row (horizontal) or a column (vertical, top down), with spacing between them.
// With "control child size" on an axis the group sets the children's sizes from their layout
// sizes (minimum, preferred, then a share of the rest by flexibility); "force expand" gives
// every child at least a flexibility of 1, so they fill the group. Without control the
// children keep their sizes and are only placed.
#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

class LinearLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool reverseArrangement = false;

  void calculate(int axis) override;
  void arrange(int axis) override;

  static void reflect(TypeBuilder<LinearLayoutGroup>& b);

 protected:
  explicit LinearLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  LayoutSizes childSizes(Object& child, int axis) const;
  std::vector<Object*> orderedChildren() const;
  bool vertical_;
};

}  // namespace engine
