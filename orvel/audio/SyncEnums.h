// The enumerations the synchronizers store, with their document names. Values are as stored in
// templates, so their order never changes.
#pragma once

#include <string_view>
#include <utility>

#include "engine/scene/ReflectFwd.h"

namespace orvel {

// Fixes the stored numbers and the text names of the enumerated settings. Each enum has an
// engine::EnumNames specialisation whose table pairs every enumerator with its spelling, so a new
// enumerator needs a row there too. The specialisations stand after the orvel namespace closes
// because they belong to the engine's template.
enum class LightType { _2D = 0, _3D = 1 };
// SynchronizeParticleSize casts x, y and z straight to the indexes 0, 1 and 2, and handles XYZ
// before it casts.
enum class Axis { x = 0, y = 1, z = 2, XYZ = 3 };
// Not interchangeable with Axis: x is 0 there but 1 here, so casting Axis::y (1) would give
// Axiss::x.
enum class Axiss { All = 0, x = 1, y = 2, z = 3 };
enum class RotationType { BySpeed = 0, Inherent = 1 };

}  // namespace orvel

template <>
struct engine::EnumNames<orvel::LightType> {
  static constexpr std::pair<orvel::LightType, std::string_view> values[] = {
      {orvel::LightType::_2D, "_2D"}, {orvel::LightType::_3D, "_3D"}};
};
template <>
struct engine::EnumNames<orvel::Axis> {
  static constexpr std::pair<orvel::Axis, std::string_view> values[] = {{orvel::Axis::x, "x"},
                                                                        {orvel::Axis::y, "y"},
                                                                        {orvel::Axis::z, "z"},
                                                                        {orvel::Axis::XYZ, "XYZ"}};
};
template <>
struct engine::EnumNames<orvel::Axiss> {
  static constexpr std::pair<orvel::Axiss, std::string_view> values[] = {{orvel::Axiss::All, "All"},
                                                                         {orvel::Axiss::x, "x"},
                                                                         {orvel::Axiss::y, "y"},
                                                                         {orvel::Axiss::z, "z"}};
};
template <>
struct engine::EnumNames<orvel::RotationType> {
  static constexpr std::pair<orvel::RotationType, std::string_view> values[] = {
      {orvel::RotationType::BySpeed, "BySpeed"}, {orvel::RotationType::Inherent, "Inherent"}};
};
