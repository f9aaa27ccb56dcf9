#!/usr/bin/env bash
# Installs what the AArch64 build (preset aarch64, scripts/test-aarch64.sh) needs: Debian's cross
# compiler, qemu-user to run the arm64 test programs, and the arm64 -dev packages of the libraries
# in scripts/packages.txt through Debian multiarch. The native packages stay as they are: apt is
# asked first (apt-get -s) and the install is refused when it would remove any package.
#
# One library cannot co-install: libunibreak-dev and libunibreak1 are not marked Multi-Arch:
# same, so apt would remove the amd64 ones (and break the native build). Their arm64 .debs are
# unpacked into a prefix of their own instead (ORVEL_CROSS_EXTRA, read by the toolchain file).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
extra=${ORVEL_CROSS_EXTRA:-/opt/orvel-cross/aarch64}
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

# Only the libraries of packages.txt (lib*, *-dev) are wanted for arm64; its tools and data
# (compilers, ffmpeg, xvfb, xdotool, clang-format, fonts) serve as the native ones. Chosen by
# name rather than listed, so that a tool added to packages.txt does not break this install.
libraries='^(lib.*|.*-dev)$'
# Not co-installable with their amd64 twins; unpacked by hand below.
unpacked=(libunibreak-dev libunibreak1)

mapfile -t libs < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$' | grep -E "$libraries" |
                    grep -vxF -f <(printf '%s\n' "${unpacked[@]}"))
wanted=(crossbuild-essential-arm64 qemu-user)
for p in "${libs[@]}"; do wanted+=("$p:arm64"); done

missing=()
installed() {  # an arch-independent package (headers only) answers to its bare name
  local p
  for p in "$1" "${1%:arm64}:all"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && return 0
  done
  return 1
}
for p in "${wanted[@]}"; do
  if ! installed "$p"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
  "${sudo_cmd[@]}" apt-get update -q
  plan=$(apt-get -s install -y --no-install-recommends "${missing[@]}")
  if grep -q '^Remv ' <<<"$plan"; then
    echo "install-cross: installing ${missing[*]} would remove native packages:" >&2
    grep '^Remv ' <<<"$plan" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# libunibreak for arm64, unpacked into its own prefix with its pkg-config file pointed there (the
# package installs to /usr/lib, not a multiarch folder: why it cannot co-install).
pc="$extra/usr/lib/pkgconfig/libunibreak.pc"
if ! grep -qx "prefix=$extra/usr" "$pc" 2>/dev/null; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  chmod a+rwx "$tmp"  # apt downloads as its own user
  (cd "$tmp" && apt-get download -q "${unpacked[@]/%/:arm64}")
  "${sudo_cmd[@]}" mkdir -p "$extra"
  for deb in "$tmp"/*.deb; do "${sudo_cmd[@]}" dpkg-deb -x "$deb" "$extra"; done
  "${sudo_cmd[@]}" sed -i "s|^prefix=.*|prefix=$extra/usr|" "$pc"
fi
