#!/bin/bash
# make_deb.sh BUILD_DIR OUT_DIR: a Debian package of the install tree.
# The programs, manual pages and data directory are installed with prefix /usr
# into a staged tree (stripped), the control file gets the package's version
# from `tev32 --version` and its dependencies on the shared libraries the
# programs use from dpkg-shlibdeps; dpkg-deb builds OUT_DIR/tev6814_V_ARCH.deb
# and the script prints its path.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

DESTDIR=$stage cmake --install "$build" --prefix /usr --strip > "$work/install.log"
gzip -9n "$stage"/usr/share/man/man1/*.1

version=$("$build/tev32" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)

# dpkg-shlibdeps reads debian/control of the directory it runs in.
mkdir -p "$work/src/debian"
printf 'Source: tev6814\n\nPackage: tev6814\nArchitecture: any\n' > "$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O -e"$stage/usr/bin/tev32" -e"$stage/usr/bin/ictool" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: tev6814
Version: $version
Architecture: $arch
Maintainer: TEVRON-6814 developers <tev6814@localhost>
Section: electronics
Priority: optional
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Description: TEVRON-6814 in-circuit tester program
 The tester program (tev32) for the TEVRON-6814 in-circuit tester on the
 terminal, with a simulated tester built in, and ictool, which loads, converts,
 measures, learns and tests programs from the command line. The data directory
 holds the message file and the demo board with its test program.
CONTROL

deb=$out/tev6814_${version}_${arch}.deb
dpkg-deb --root-owner-group --build "$stage" "$deb" > /dev/null
echo "$deb"
