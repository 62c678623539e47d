#!/usr/bin/env bash
# Installs the programs' part of the build (the PostgreSQL extension and the
# Python module are packages of their own) into a temporary DESTDIR and checks that every file a
# desktop needs is there and that the desktop entry and the AppStream file
# pass their validators as installed.
set -euo pipefail
build=$1
id=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr --component Unspecified >/dev/null

status=0
expect() {
  if [ -e "$root/usr/$1" ]; then echo "ok       /usr/$1"; else echo "MISSING  /usr/$1"; status=1; fi
}
expect bin/kestavo
expect bin/kestavo-grade
expect "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kestavo/kestavo-workbooks.so"
expect share/man/man1/kestavo.1.gz
expect share/doc/kestavo/copyright
expect share/doc/kestavo/changelog.gz
expect share/man/man1/kestavo-grade.1.gz
expect "share/applications/$id.desktop"
expect "share/metainfo/$id.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
  expect "share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [ -e "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ]; then
    dims=$(file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -o '[0-9]* x [0-9]*')
    [ "$dims" = "$size x $size" ] || { echo "WRONG SIZE $dims for ${size}x${size}"; status=1; }
  fi
done
for program in kestavo kestavo-grade; do
  [ -x "$root/usr/bin/$program" ] || { echo "bin/$program is not executable"; status=1; }
done

# Only the files above, and nothing outside the prefix.
unexpected=$(cd "$root" && find . -type f | grep -v -E "^\./usr/(bin/kestavo|bin/kestavo-grade|lib/[^/]+/kestavo/kestavo-workbooks\.so|share/man/man1/kestavo(-grade)?\.1\.gz|share/doc/kestavo/(copyright|changelog\.gz)|share/applications/$id\.desktop|share/metainfo/$id\.metainfo\.xml|share/icons/hicolor/[0-9]+x[0-9]+/apps/$id\.png)$" || true)
[ -z "$unexpected" ] || { echo "unexpected files: $unexpected"; status=1; }

desktop-file-validate "$root/usr/share/applications/$id.desktop" || status=1
appstream=$(appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1) || status=1
echo "$appstream"
grep -q -E '^(E|W): ' <<<"$appstream" && { echo "appstreamcli: errors or warnings"; status=1; }

# The desktop entry puts the program in one main category, so that menus
# list it once, and tells the desktop to show it starting.
entry="$root/usr/share/applications/$id.desktop"
main_categories=$(grep '^Categories=' "$entry" | tr ';=' '\n\n' |
  grep -c -x -E 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[ "$main_categories" = 1 ] || { echo "WRONG    $main_categories main categories in the desktop entry"; status=1; }
grep -q -x 'StartupNotify=true' "$entry" || { echo "WRONG    no StartupNotify=true"; status=1; }
for word in grade mark percentage GPA CGPA school teacher; do
  grep -q -E "^Keywords=(.*;)?$word;" "$entry" || { echo "WRONG    keyword $word missing"; status=1; }
done
exit $status
