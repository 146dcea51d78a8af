#!/usr/bin/env bash
# The Debian package, unpacked into a scratch root with `dpkg -x`, runs from there alone:
# its program finds its own libraries, plug-ins and bitmaps, not those of the build. Lintian
# finds no error in it; its manual page and bash completion cover the commands.
# Usage: package_test.sh BUILD_DIR WORK_DIR EXAMPLES_DIR [lintian]
set -euo pipefail
build=$1 work=$2 examples=$3 checks=${4:-}
rm -rf "$work"
mkdir -p "$work"
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip) \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb --field "$deb" Depends | grep -q libqt5widgets5 || fail "no Qt dependency in $deb"
dpkg -x "$deb" "$work/root"
usr=$work/root/usr
# The framework's libraries are private to the program, versioned, in lib/<triplet>/kestrin.
libs=$(echo "$usr"/lib/*/kestrin)
[ -d "$libs" ] || fail "no private library folder lib/<triplet>/kestrin in the package"
for f in bin/kestrin "${libs#$usr/}/libkestrin-core.so.0" share/applications/kestrin.desktop \
         share/mime/packages/kestrin.xml share/icons/hicolor/scalable/apps/kestrin.svg \
         share/kestrin/bitmaps/cylinderTexture.png share/man/man1/kestrin.1.gz \
         share/bash-completion/completions/kestrin share/doc/kestrin/copyright \
         share/doc/kestrin/changelog.gz; do
  [ -e "$usr/$f" ] || fail "$f is not in the package"
done
grep -q 'glob pattern="\*.kstp"' "$usr/share/mime/packages/kestrin.xml" || fail "no .kstp MIME"
[ -z "$(find "$usr/lib" -maxdepth 1 -name 'libkestrin*')" ] || fail "public libkestrin* in usr/lib"

# Lintian finds no error in the package.
if [ "$checks" = lintian ]; then
  lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 ||
    fail "lintian: $(grep -v '^running with root' "$work/lintian.txt")"
fi

# The manual page holds every command's help; the completion offers commands, options and
# layout names (quoted as one word).
zcat "$usr/share/man/man1/kestrin.1.gz" | grep -q '^\.SS "kestrin render"' ||
  fail "the manual page has no section for kestrin render"
complete_words() {
  bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kestrin
           printf "%s|" "${COMPREPLY[@]}"' "$usr/share/bash-completion/completions/kestrin" "$@"
}
for c in "kestrin re|render|" "kestrin layout t.csv --spa|--spanning-tree|" \
         "kestrin layout t.csv -a Squ|Squarified\\ Tree\\ Map|" \
         "kestrin draw t.dot --engine sf|sfdp|"; do
  words=${c%%|*} want=${c#*|}
  # shellcheck disable=SC2086
  got=$(complete_words $words)
  [ "$got" = "$want" ] || fail "completing \"$words\" gives \"$got\", not \"$want\""
done

# A clean environment without a display: nothing points at the build. Sanitizer settings
# pass, for sanitizer builds.
run() {
  env -i PATH=/usr/bin:/bin HOME="$work" ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} "$usr/bin/kestrin" "$@"
}
ldd "$usr/bin/kestrin" | grep libkestrin-core | grep -q "$work/root" ||
  fail "kestrin does not use the packaged libraries: $(ldd "$usr/bin/kestrin" | grep kestrin)"
run plugins >"$work/plugins.txt" 2>"$work/plugins.err" || fail "kestrin plugins: $(cat "$work/plugins.err")"
[ ! -s "$work/plugins.err" ] || fail "kestrin plugins complained: $(cat "$work/plugins.err")"
for name in "Squarified Tree Map" "Node Link Diagram view" "InteractorNavigation" \
            "Hierarchy explorer"; do
  grep -q "$name" "$work/plugins.txt" || fail "kestrin plugins does not list $name"
done
# The view plug-ins are built in the same tree: a build without them is broken.
[ -e "$build/lib/kestrin/plugins/libHierarchical.so" ] || fail "the build has no libHierarchical.so"
for module in "$build"/lib/kestrin/plugins/*.so; do
  [ -e "$libs/plugins/$(basename "$module")" ] || fail "$(basename "$module") not packaged"
  grep -q "$libs/plugins/$(basename "$module")" "$work/plugins.txt" ||
    fail "$(basename "$module") is not loaded from the package"
done

run render "$examples/tree.csv" --hierarchy relation --layout SunBurst -o "$work/tree.png" \
  >"$work/render.log" 2>"$work/render.err" ||
  fail "kestrin render: $(cat "$work/render.err")"
[ -s "$work/tree.png" ] || fail "kestrin render wrote no picture"
echo "package test: $deb runs from $work/root"
