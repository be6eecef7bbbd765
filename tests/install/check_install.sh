#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR ASSET_CHECK
# Installs the build into a temporary prefix and packs it as a .deb, then checks both layouts.
set -euo pipefail
build="$1"
source="$2"
asset_check="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Checks one installed tree rooted at $1 (the prefix, e.g. .../usr).
check_tree() {
  local prefix="$1"
  [ -x "$prefix/bin/orvanta" ] || fail "$prefix/bin/orvanta is missing or not executable"
  for name in logo.png logo.ico; do
    cmp -s "$prefix/share/orvanta/assets/$name" "$source/assets/$name" ||
      fail "share/orvanta/assets/$name differs from the checkout's"
  done
  local desktop="$prefix/share/applications/orvanta.desktop"
  [ -f "$desktop" ] || fail "no desktop entry"
  desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  # The entry starts the installed program and names the installed icon.
  local exec icon
  exec="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
  icon="$(sed -n 's/^Icon=//p' "$desktop")"
  [ -x "$prefix/bin/$exec" ] || fail "Exec=$exec is not an installed program"
  cmp -s "$prefix/share/icons/hicolor/512x512/apps/$icon.png" "$source/assets/logo.png" ||
    fail "Icon=$icon is not in the hicolor theme"
  if ldd "$prefix/bin/orvanta" | grep -q 'not found'; then
    ldd "$prefix/bin/orvanta" >&2
    fail "the installed program misses libraries"
  fi
  # A program started from the installed bin/ finds the installed assets, not the checkout's
  # or the build folder's.
  cp "$asset_check" "$prefix/bin/"
  "$prefix/bin/$(basename "$asset_check")" "$prefix/share/orvanta" ||
    fail "asset lookup from $prefix/bin"
  rm "$prefix/bin/$(basename "$asset_check")"
}

cmake --install "$build" --prefix "$work/prefix/usr" >/dev/null
check_tree "$work/prefix/usr"

# The package: Debian runtime dependencies, and the same layout under /usr.
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$work"/deb/orvanta_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for package in libqt6widgets6 libqt6keychain1 libcurl4 libicu72 ca-certificates; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package"
done
# The programs and their data only: no test, benchmark, library or header of the build.
if dpkg-deb -c "$deb" | grep -Eq '(/tests?/|/bench/|\.a$|\.h$)'; then
  dpkg-deb -c "$deb" >&2
  fail "the package carries build or test files"
fi
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr"
echo "install and package: ok"
