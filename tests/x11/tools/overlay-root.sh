#!/bin/sh
# Runs a command as root in a private copy-on-write view of this machine's
# root filesystem, so that installing a package there changes nothing of the
# machine's own state:
#   overlay-root.sh DIR COMMAND [ARGUMENT...]
# DIR (made if missing) holds what the command changed (DIR/upper), and a
# later call with the same DIR sees those changes again, so one test can
# install, inspect and remove in several calls. Removing DIR forgets it all.
#
# The view is an overlay mount with / as its lower layer, in a mount
# namespace of the command's own (nothing is mounted outside it, and the
# mounts go when the command ends). /proc, /sys and /dev are the real
# ones; /tmp (and $TMPDIR) too, so the test's files and the X server's
# sockets are shared. Only the root filesystem's own directories are in
# the view: a path on another mount shows that mount point's empty
# directory.
set -eu
if [ "$#" -lt 2 ]; then
  echo "usage: overlay-root.sh DIR COMMAND [ARGUMENT...]" >&2
  exit 2
fi
dir="$1"
shift
mkdir -p "$dir/upper" "$dir/work" "$dir/merged"
exec unshare --mount --propagation private sh -eu -c '
  dir="$1"
  shift
  merged="$dir/merged"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$dir/upper,workdir=$dir/work" "$merged"
  mount -t proc proc "$merged/proc"
  mount --rbind /sys "$merged/sys"
  mount --rbind /dev "$merged/dev"
  mount --bind /tmp "$merged/tmp"
  if [ -n "${TMPDIR:-}" ] && [ -d "$TMPDIR" ]; then
    mkdir -p "$merged$TMPDIR"
    mount --bind "$TMPDIR" "$merged$TMPDIR"
  fi
  exec chroot "$merged" "$@"
' overlay-root "$dir" "$@"
