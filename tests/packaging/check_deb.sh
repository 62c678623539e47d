#!/usr/bin/env bash
# Builds the .debs from the build tree and checks what the program's declares
# and holds (gradebook_packages_test.py checks the others).
set -euo pipefail
build=$1
id=$2

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/kestavo_*.deb)
echo "built $(basename "$deb")"

status=0
field() { dpkg-deb -f "$deb" "$1"; }
check() {
  if grep -q -E "$2" <<<"$(field "$1")"; then echo "ok       $1 has $2"; else echo "WRONG    $1: $(field "$1")"; status=1; fi
}
check Package '^kestavo$'
check Version '^1\.0'
check Depends 'libqt6widgets6'
check Depends 'libqt6gui6'
check Depends 'libc6'
# The workbooks' libraries, which only the module of the workbook formats loads.
check Depends 'libxlsxwriter'
check Depends 'libzip'
check Depends 'fonts-liberation2'
check Depends 'fonts-dejavu-core'
check Recommends 'qt6-wayland'
check Section '^education$'

# Debian's own check of the package: no error and no warning.
report=$(lintian -EviIL +pedantic "$deb" 2>&1)
if grep -q -E '^(E|W): ' <<<"$report"; then
  echo "LINTIAN  $deb:"; grep -E '^[EWIPX]: ' <<<"$report"; status=1
else
  echo "ok       lintian -EviIL +pedantic: $(grep -c -E '^[EWIPX]: ' <<<"$report") remarks, none an error or warning"
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/kestavo ./usr/bin/kestavo-grade "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kestavo/kestavo-workbooks.so" ./usr/share/man/man1/kestavo-grade.1.gz "./usr/share/applications/$id.desktop" \
            "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/64x64/apps/$id.png"; do
  if grep -qxF "$file" <<<"$contents"; then echo "ok       holds $file"; else echo "MISSING  $file"; status=1; fi
done
# The packaged program runs from where the package puts it, away from the
# build tree: it starts, and is still running when stopped after a while.
unpacked=$out/root
dpkg-deb -x "$deb" "$unpacked"
set +e
(cd / && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$out timeout 3 "$unpacked/usr/bin/kestavo" >/dev/null 2>&1)
code=$?
set -e
if [ $code -eq 124 ]; then echo "ok       the packaged program starts"; else echo "FAILED   the packaged program ended with $code"; status=1; fi
# The packaged kestavo-grade grades a small class list.
printf 'Name,Mark,Out of\r\n"Li, Wei",2,3\r\nAnn,34.8,40\r\n' >"$out/class.csv"
printf 'Name,Mark,Out of,Percentage,Grade,CGPA,Comment,Class\r\n"Li, Wei",2,3,66.67 %%,D+,1.30,Passing,No Class\r\nAnn,34.8,40,87 %%,A-,3.70,Very Good,First Class\r\n' >"$out/expected.csv"
set +e
(cd / && "$unpacked/usr/bin/kestavo-grade" --full-mark-column "out of" -o "$out/graded.csv" "$out/class.csv")
code=$?
set -e
if [ $code -eq 0 ] && cmp -s "$out/graded.csv" "$out/expected.csv"; then
  echo "ok       the packaged kestavo-grade grades a class list"
else
  echo "WRONG    the packaged kestavo-grade ended with $code and wrote:"; cat -A "$out/graded.csv" || true
  status=1
fi
exit $status
