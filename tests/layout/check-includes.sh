#!/usr/bin/env bash
# The include rules of the source tree, checked on every test run:
#  1. arrows point down only: engine/ includes nothing of orvel/ or tools/, orvel/ nothing of
#     tools/;
#  2. a header includes no third-party header (an angle include that is not the standard
#     library), and no engine/ffmpeg helper, unless it is private: in a detail/ or backend/
#     folder, or engine/ffmpeg itself. Allowed everywhere: nlohmann/json_fwd.hpp, which only names
#     the JSON type; engine/doc/Json.h, the JSON entry point, hands out nlohmann::json itself;
#  3. a private header (detail/, backend/) is included only from its own module folder;
#  4. the orvel folders stack in the order of `orvel_layers` below, each its own library: a folder
#     includes only its own headers and those of folders below it.
# Prints every breach as file:line: rule, and fails when there is one.
set -uo pipefail
cd "${1:-$(dirname "$0")/../..}"
breaches=0
report() {
  echo "$1: $2"
  breaches=$((breaches + 1))
}
# The C and C++ standard library headers written with .h that a header may use.
include_re='^[[:space:]]*#include[[:space:]]*[<"]([^>"]*)[>"]'
std_c='^(assert|ctype|errno|float|limits|math|stddef|stdint|stdio|stdlib|string|time)\.h$'

# The orvel folders from the bottom up.
orvel_layers=(audio core beats media preview export slideshow catalogue editor kinds app)
declare -A layer_of
for i in "${!orvel_layers[@]}"; do layer_of[${orvel_layers[$i]}]=$i; done

while IFS= read -r file; do
  rest=${file#*/}
  module=${file%%/*}/${rest%%/*}
  private=0
  [[ "$file" == */detail/* || "$file" == */backend/* || "$file" == engine/ffmpeg/* ]] && private=1
  while IFS=: read -r line text; do
    [[ "$text" =~ $include_re ]] || continue
    inc=${BASH_REMATCH[1]}
    case "$file" in
      engine/*) [[ "$inc" == orvel/* || "$inc" == tools/* ]] && report "$file:$line" "engine includes $inc" ;;
      orvel/*)
        [[ "$inc" == tools/* ]] && report "$file:$line" "orvel includes $inc"
        if [[ "$inc" == orvel/*/* ]]; then
          from=${rest%%/*}
          increst=${inc#orvel/}
          to=${increst%%/*}
          if [[ -z "${layer_of[$from]+x}" ]]; then
            report "$file:$line" "orvel/$from is not in the folder order"
          elif [[ -z "${layer_of[$to]+x}" ]]; then
            report "$file:$line" "orvel/$to is not in the folder order"
          elif ((layer_of[$to] > layer_of[$from])); then
            report "$file:$line" "orvel/$from includes $inc of orvel/$to, which sits above it"
          fi
        fi
        ;;
    esac
    if [[ "$inc" == */detail/* || "$inc" == */backend/* ]]; then
      increst=${inc#*/}
      incmodule=${inc%%/*}/${increst%%/*}
      [[ "$incmodule" != "$module" ]] && report "$file:$line" "private header $inc of another module"
    fi
    [[ "$file" == *.h && $private == 0 ]] || continue
    if [[ "$text" == *'<'* ]]; then
      [[ "$inc" == */* || "$inc" == *.h || "$inc" == *.hpp ]] || continue   # the C++ library
      [[ "$inc" =~ $std_c || "$inc" == nlohmann/json_fwd.hpp ]] && continue
      [[ "$file" == engine/doc/Json.h && "$inc" == nlohmann/json.hpp ]] && continue
      report "$file:$line" "public header includes third-party $inc"
    elif [[ "$inc" == engine/ffmpeg/* ]]; then
      report "$file:$line" "public header includes the FFmpeg helper $inc"
    fi
  done < <(grep -n '^[[:space:]]*#include' "$file")
done < <(git ls-files 'engine/*.h' 'engine/*.cpp' 'orvel/*.h' 'orvel/*.cpp' 'tools/*.h' 'tools/*.cpp' 2>/dev/null ||
         find engine orvel tools -name '*.h' -o -name '*.cpp')

if [ "$breaches" -gt 0 ]; then
  echo "$breaches include rule breaches"
  exit 1
fi
echo "include rules hold"
