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

# The AppStream metainfo of the desktop entry with id $2 and icon $3, under the prefix $1.
check_metainfo() {
  local prefix="$1" id="$2" icon="$3"
  local metainfo="$prefix/share/metainfo/$id.metainfo.xml"
  [ -f "$metainfo" ] || fail "no share/metainfo/$id.metainfo.xml"
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q "<icon type=\"stock\">$icon</icon>" "$metainfo" ||
    fail "the metainfo's icon is not the entry's $icon"
}

# A command path of orvanta-cli's help ("", "key"): the names listed in one of its sections
# ("Subcommands", "Options"), one a line.
cli_help_names() {
  local program="$1" section="$2"
  shift 2
  "$program" "$@" --help | awk -v section="$section:" '
    /^[^ ]/ { inside = ($0 == section); next }
    inside && /^  [^ ]/ { sub(/^  /, ""); sub(/ .*/, ""); gsub(/,/, "\n"); print }'
}

# The manual pages render without a warning, and orvanta-cli's documents every command and
# option its help lists and every exit status the program uses.
check_manual_pages() {
  local prefix="$1" page file warnings
  for page in orvanta orvanta-cli; do
    file="$prefix/share/man/man1/$page.1.gz"
    [ -f "$file" ] || fail "no share/man/man1/$page.1.gz"
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man $page warns: $warnings"
  done
  local program="$prefix/bin/orvanta-cli" text command subcommands sub option code
  text="$(zcat "$prefix/share/man/man1/orvanta-cli.1.gz")"
  documents_command() {
    grep -Eq "^\.BI? \"?$1( |\"|\$)" <<<"$text" || fail "man orvanta-cli: no command $1"
  }
  # An option is documented where a bold line names it: its entry, not an example.
  documents_options() {
    local roff
    for option in $(cli_help_names "$program" Options "$@"); do
      roff="${option//-/\\-}"
      grep -Eq "^\.(B|BI|BR) (.* )?${roff//\\/\\\\}( |\$)" <<<"$text" ||
        fail "man orvanta-cli: no option $option (of ${*:-orvanta-cli})"
    done
  }
  documents_options
  for command in $(cli_help_names "$program" Subcommands); do
    documents_options "$command"
    subcommands="$(cli_help_names "$program" Subcommands "$command")"
    [ -n "$subcommands" ] || documents_command "$command"
    for sub in $subcommands; do
      documents_command "$command $sub"
      documents_options "$command" "$sub"
    done
  done
  local statuses
  statuses="$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH /p' <<<"$text")"
  for code in $(sed -n 's/.*int EXIT_[A-Z_]* = \([0-9]*\);.*/\1/p' \
    "$source/src/cli/exit_codes.h"); do
    grep -qx "\.B $code" <<<"$statuses" || fail "man orvanta-cli: no exit status $code"
  done
}

# orvanta-cli's completions where bash-completion and zsh look for them; what they complete is
# the shell_completion test's.
check_completions() {
  local prefix="$1"
  cmp -s "$prefix/share/bash-completion/completions/orvanta-cli" \
    "$source/packaging/completion/orvanta-cli.bash" ||
    fail "share/bash-completion/completions/orvanta-cli differs from the checkout's"
  cmp -s "$prefix/share/zsh/vendor-completions/_orvanta-cli" \
    "$source/packaging/completion/_orvanta-cli" ||
    fail "share/zsh/vendor-completions/_orvanta-cli differs from the checkout's"
  # bash-completion finds it on demand among the data folders.
  HOME="$work" XDG_DATA_DIRS="$prefix/share" bash --norc --noprofile -c \
    '. /usr/share/bash-completion/bash_completion && __load_completion orvanta-cli &&
     complete -p orvanta-cli' >/dev/null ||
    fail "bash-completion does not load the installed completion"
}

# Checks one installed tree rooted at $1 (the prefix, e.g. .../usr).
# --version of both programs, the manual pages and the newest AppStream release name one version.
check_versions() {
  local prefix="$1" id="$2" version page release
  version="$("$prefix/bin/orvanta-cli" --version)" || fail "orvanta-cli --version failed"
  version="${version#orvanta-cli }"
  [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "orvanta-cli --version gave [$version]"
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/orvanta" --version)" = "Orvanta $version" ] ||
    fail "orvanta --version does not say Orvanta $version"
  for page in orvanta orvanta-cli; do
    zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"Orvanta $version\"" ||
      fail "man $page does not name version $version"
  done
  release="$(grep -o '<release version="[^"]*"' "$prefix/share/metainfo/$id.metainfo.xml" |
    head -n 1)"
  [ "$release" = "<release version=\"$version\"" ] ||
    fail "the newest AppStream release ($release) is not $version"
}

check_tree() {
  local prefix="$1"
  [ -x "$prefix/bin/orvanta" ] || fail "$prefix/bin/orvanta is missing or not executable"
  for name in logo.png logo.ico; do
    cmp -s "$prefix/share/orvanta/assets/$name" "$source/assets/$name" ||
      fail "share/orvanta/assets/$name differs from the checkout's"
  done
  # One desktop entry, named by a reverse-DNS id that its AppStream metainfo shares.
  local entries=("$prefix"/share/applications/*.desktop)
  [ "${#entries[@]}" -eq 1 ] && [ -f "${entries[0]}" ] ||
    fail "share/applications does not hold exactly one desktop entry"
  local desktop="${entries[0]}" id
  id="$(basename "$desktop" .desktop)"
  [[ $id =~ ^[A-Za-z][A-Za-z0-9_-]*(\.[A-Za-z][A-Za-z0-9_-]*){2,}$ ]] ||
    fail "the desktop entry's id $id is not a reverse-DNS name"
  desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  # The entry starts the installed program and names the installed icon.
  local exec icon
  exec="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
  icon="$(sed -n 's/^Icon=//p' "$desktop")"
  [ -x "$prefix/bin/$exec" ] || fail "Exec=$exec is not an installed program"
  cmp -s "$prefix/share/icons/hicolor/512x512/apps/$icon.png" "$source/assets/logo.png" ||
    fail "Icon=$icon is not in the hicolor theme"
  check_metainfo "$prefix" "$id" "$icon"
  check_manual_pages "$prefix"
  check_versions "$prefix" "$id"
  check_completions "$prefix"
  [ -f "$prefix/share/doc/orvanta/copyright" ] || fail "no share/doc/orvanta/copyright"
  gzip -t "$prefix/share/doc/orvanta/changelog.gz" || fail "no share/doc/orvanta/changelog.gz"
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
# Debian's zsh looks for completions where the package puts them.
zsh -fc 'print -l $fpath' | grep -qx /usr/share/zsh/vendor-completions ||
  fail "zsh does not look in /usr/share/zsh/vendor-completions"
# The changelog and the metainfo's releases name the package's version.
version="$(dpkg-deb -f "$deb" Version)"
zcat "$work/unpacked/usr/share/doc/orvanta/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest version is not $version"
grep -q "<release version=\"$version\"" "$work"/unpacked/usr/share/metainfo/*.metainfo.xml ||
  fail "the metainfo has no release $version"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings in the package"; }
echo "install and package: ok"
