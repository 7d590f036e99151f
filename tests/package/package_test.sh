#!/usr/bin/env bash
# The package as an office gets it: built by scripts/package, installed with
# apt-get into a fresh minimal Debian 12 root (made by debootstrap from the
# mirror apt uses on this machine), started there headless by users whose
# homes are empty, and removed again; the users' registers stay.
#
# Needs root (debootstrap, chroot) and the Debian mirror; exits 77 (skipped)
# when not run as root. The minimal root is made once and kept as a tar file
# (remade after a week), and the packages apt fetches are kept beside it, in
# $WOKANDOR_PACKAGE_TEST_CACHE (default: build/package-test); every run
# unpacks a fresh root of its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${WOKANDOR_BUILD_DIR:-$here/build}"
export WOKANDOR_BUILD_DIR="$build"

if [ "$(id -u)" -ne 0 ]; then
  echo "package test: needs root (debootstrap, chroot); skipped"
  exit 77
fi

suite=bookworm
arch="$(dpkg --print-architecture)"
cache="${WOKANDOR_PACKAGE_TEST_CACHE:-$build/package-test}"
base="$cache/$suite-$arch-minbase.tar"
archives="$cache/apt-archives"
mkdir -p "$cache" "$archives/partial"

step() { printf '[%4d s] %s\n' "$SECONDS" "$*"; }
fail() { echo "package test: FAILED: $*" >&2; exit 1; }

# The package.
step "scripts/package"
log="$cache/package.log"
"$here/scripts/package" > "$log" 2>&1 || { cat "$log"; fail "scripts/package"; }
deb="$(sed -n 's/^package: //p' "$log" | tail -n1)"
[ -f "$deb" ] || { cat "$log"; fail "scripts/package named no package"; }
case "$(basename "$deb")" in
  wokandor_*_"$arch".deb) ;;
  *) fail "the package's file name $(basename "$deb") is not wokandor_<version>_$arch.deb" ;;
esac
version="$(dpkg-deb -f "$deb" Version)"
step "built $deb"

# The mirror apt uses here, for each suite it reads.
mirror_of() {
  apt-cache policy | awk -v s="$1/main" '$3 == s && $2 ~ /^https?:/ { print $2; exit }'
}
mirror="$(mirror_of "$suite")"
[ -n "$mirror" ] || fail "apt reads no $suite/main here"

# The minimal root, made once.
if [ -f "$base" ] && [ -n "$(find "$base" -mtime +7)" ]; then
  rm -f "$base"
fi
if [ ! -f "$base" ]; then
  step "debootstrap --variant=minbase $suite from $mirror"
  made=""
  for attempt in 1 2 3; do
    scratch="$(mktemp -d "$cache/debootstrap.XXXXXX")"
    if debootstrap --variant=minbase "$suite" "$scratch/root" "$mirror" > "$cache/debootstrap.log" 2>&1; then
      tar -C "$scratch/root" -cf "$base.part" . && mv "$base.part" "$base" && made=yes
    fi
    rm -rf "$scratch"
    [ -n "$made" ] && break
    step "debootstrap failed (attempt $attempt); $(tail -n1 "$cache/debootstrap.log")"
    sleep 20
  done
  [ -n "$made" ] || { cat "$cache/debootstrap.log"; fail "debootstrap"; }
fi

# A fresh root of this run's own.
work="$(mktemp -d "$cache/run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir "$root"
tar -C "$root" -xf "$base"
{
  echo "deb $mirror $suite main"
  for extra in "$suite-updates" "$suite-security"; do
    m="$(mirror_of "$extra")"
    [ -z "$m" ] || echo "deb $m $extra main"
  done
} > "$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A root for one test: no services started, no waiting for the disk.
echo force-unsafe-io > "$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 0755 "$root/usr/sbin/policy-rc.d"
cp "$deb" "$root/tmp/"
cp "$here/tests/package/start_headless.sh" "$root/tmp/start_headless.sh"

# Runs a command in the root, in namespaces of its own: its own /proc,
# /dev/shm and apt's download cache mounted there, and whatever it leaves
# running ends with it.
inroot() {
  unshare --fork --pid --mount --mount-proc="$root/proc" -- /bin/sh -c '
    root=$1 archives=$2; shift 2
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" &&
    mount --bind "$archives" "$root/var/cache/apt/archives" &&
    exec chroot "$root" "$@"' sh "$root" "$archives" "$@"
}
apt() {
  inroot env DEBIAN_FRONTEND=noninteractive apt-get -q -o Acquire::Retries=5 -o Dpkg::Use-Pty=0 "$@"
}

step "apt-get update"
apt update > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update"; }
step "apt-get install ./$(basename "$deb")"
inroot /bin/sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Acquire::Retries=5 \
  -o Dpkg::Use-Pty=0 ./$(basename "$deb")" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
grep -E '^(Get|Fetched|Need to get)' "$work/apt.log" | tail -n2 || true

step "wokandor --version, --help (no display)"
out="$(inroot env -i PATH=/usr/bin:/bin wokandor --version)" || fail "wokandor --version"
[ "$out" = "Wokandor $version" ] || fail "wokandor --version printed: $out"
inroot env -i PATH=/usr/bin:/bin LANG=C.UTF-8 wokandor --help | grep -q '^Użycie: wokandor' || fail "wokandor --help"
set +e
inroot env -i PATH=/usr/bin:/bin wokandor --nie-ma-takiej-opcji 2> "$work/err"
rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q 'nie-ma-takiej-opcji' "$work/err" || fail "an unknown option: exit code $rc, $(cat "$work/err")"

# Users with empty homes.
for user in anna bartek; do
  inroot useradd --no-create-home --home-dir "/home/$user" --shell /bin/sh "$user"
  inroot install -d -o "$user" -g "$user" -m 0700 "/home/$user"
done
register() { echo "$1/.local/share/Wokandor/Baza/WokandorDB.gdb"; }

start() {
  step "wokandor started headless by $1"
  inroot /bin/sh /tmp/start_headless.sh "$1" || fail "the start of the program by $1"
}
start anna
anna_db="$root$(register /home/anna)"
[ -f "$anna_db" ] || fail "no register at $(register /home/anna)"
[ "$(inroot stat -c %U "$(register /home/anna)")" = anna ] || fail "anna's register is not hers"
inode="$(stat -c %i "$anna_db")"
# A second user of the same machine: the engine's lock files are kept apart.
start bartek
[ -f "$root$(register /home/bartek)" ] || fail "no register for the second user"
# The superuser, who can write to /usr/bin, also gets the register in the data folder.
start root
[ -f "$root$(register /root)" ] || fail "no register in root's data folder"
[ ! -e "$root/usr/bin/Baza" ] || fail "a register beside the installed program"
# The next start opens the same register.
start anna
[ "$(stat -c %i "$anna_db")" = "$inode" ] || fail "anna's register was replaced at the next start"

step "apt-get remove wokandor"
apt remove -y wokandor > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove"; }
[ ! -e "$root/usr/bin/wokandor" ] || fail "the program is still there after the removal"
[ -f "$anna_db" ] && [ "$(stat -c %i "$anna_db")" = "$inode" ] || fail "the removal took anna's register"
# Nothing of the package is left for a purge (it has no configuration
# files); dpkg purges whatever there might be.
inroot dpkg --purge wokandor > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "dpkg --purge"; }
status="$(inroot dpkg-query -W -f '${db:Status-Status}' wokandor 2>/dev/null || true)"
case "$status" in
  "" | not-installed) ;;
  *) fail "after the purge dpkg still holds the package as $status" ;;
esac
[ -f "$anna_db" ] && [ -f "$root$(register /home/bartek)" ] || fail "purging the package took a register"

step "passed"
