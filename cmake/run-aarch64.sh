#!/bin/sh
# run-aarch64.sh PROGRAM ARGS...: runs an arm64 program under qemu-user with the multiarch
# libraries of this machine (the emulator of the aarch64 toolchain). A program that starts
# itself again (GoogleTest's death tests exec their own argv[0]) needs argv[0] to be something
# this machine can run: it is given PROGRAM.emulated, a two-line script that leads back here.
set -e
program=$1
shift
case $program in */*) ;; *) program=$(command -v "$program") ;; esac
program=$(readlink -f "$program")  # the child may start in another folder
self=$(readlink -f "$0")
again=$program.emulated
if [ ! -x "$again" ]; then
  tmp=$again.$$
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$self" "$program" >"$tmp"
  chmod +x "$tmp"
  mv -f "$tmp" "$again"
fi
exec qemu-aarch64 -L / -0 "$again" "$program" "$@"
