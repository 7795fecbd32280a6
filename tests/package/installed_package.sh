#!/bin/sh
# Unpacks the Debian package into a scratch root (as dpkg would install it, without touching the
# machine's package database) and starts the programs from there.
# Usage: installed_package.sh PACKAGE_FOLDER VERSION SOURCE_DIR
# Exit 77 (skip) only when a tool is not installed.
set -eu
folder=$1 version=$2 source_dir=$3

for tool in dpkg dpkg-deb dpkg-query ldd readelf desktop-file-validate update-desktop-database gio \
            qpdf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool fehlt (scripts/bootstrap installiert es)" >&2
    exit 77
  fi
done

fail() {
  echo "FEHLER: $*" >&2
  exit 1
}

package="$folder/tabulon_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || fail "$package fehlt; im Ordner liegt: $(ls "$folder")"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg-deb -x "$package" "$root"
bin="$root/usr/bin"

# Every library the programs need is found, and the package depends on the package that holds
# it (dpkg-shlibdeps computed the list).
libraries=
for program in tabulon tabulon-convert; do
  [ -x "$bin/$program" ] || fail "usr/bin/$program fehlt im Paket"
  if ldd "$bin/$program" | grep 'not found'; then
    fail "$program: Bibliotheken nicht gefunden"
  fi
  libraries="$libraries $(readelf -d "$bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
done
# shellcheck disable=SC2086 # one word per library
libraries=$(printf '%s\n' $libraries | sort -u)
# One look into dpkg's database for all of them: "owner[:arch][, owner…]: /folder/library".
owners=$(for library in $libraries; do printf '*/%s\n' "$library"; done |
         xargs dpkg-query -S 2>/dev/null || true)
depends=$(dpkg-deb -f "$package" Depends)
for library in $libraries; do
  named=no
  for owner in $(printf '%s\n' "$owners" | grep "/$library\$" | sed 's/: .*//' | tr ',' '\n' |
                 sed 's/:.*//'); do
    if printf ', %s,' "$depends" | grep -q ", ${owner}[ ,]"; then
      named=yes
    fi
  done
  [ "$named" = yes ] ||
    fail "die Programme brauchen $library, Depends nennt sein Paket nicht: $depends"
done

# The menu entry starts the packaged program on a workbook and shows an icon of the package.
entry="$root/usr/share/applications/tabulon.desktop"
desktop-file-validate "$entry" || fail "tabulon.desktop ist ungültig"
grep -qx 'Exec=tabulon %f' "$entry" ||
  fail "tabulon.desktop: Exec startet nicht tabulon mit der Datei"
icon=$(sed -n 's/^Icon=//p' "$entry")
ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 ||
  fail "Symbol $icon fehlt in usr/share/icons/hicolor"
# A desktop offers it for both kinds of workbook ("Öffnen mit Tabulon"), seen as after dpkg's
# trigger has run update-desktop-database, with nothing but the package's data folder.
update-desktop-database "$root/usr/share/applications"
for type in application/vnd.openxmlformats-officedocument.spreadsheetml.sheet \
            application/vnd.ms-excel.sheet.macroEnabled.12; do
  PATH="$bin:$PATH" XDG_DATA_DIRS="$root/usr/share" XDG_DATA_HOME="$scratch/nichts" \
    XDG_CONFIG_HOME="$scratch/nichts" XDG_CONFIG_DIRS="$scratch/nichts" gio mime "$type" |
    grep -q '^[[:space:]]tabulon.desktop$' || fail "Tabulon ist nicht für $type eingetragen"
done

# A home of its own, no Secret Service: the credential store counts as having no entry.
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/share" \
       XDG_CONFIG_HOME="$scratch/home/config" XDG_CACHE_HOME="$scratch/home/cache" \
       XDG_RUNTIME_DIR="$scratch/home/run" \
       DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tabulon-bus QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The example invoice with a copy of the example company: its relative output folders
# (../../out) then lie in the scratch folder.
company="$scratch/firmen/beispiel"
mkdir -p "$company"
cp "$source_dir/examples/company/config.yaml" "$source_dir/examples/company/excel_mapping.yaml" \
   "$company/"
status=0
"$bin/tabulon-convert" --config "$company/config.yaml" --mapping "$company/excel_mapping.yaml" \
  "$source_dir/examples/Rechnung_RE-2025-0042.xlsx" || status=$?
[ "$status" -eq 0 ] || fail "tabulon-convert endete mit Status $status"
pdf=$(find "$scratch/out" -maxdepth 1 -name '*.pdf')
xml=$(find "$scratch/out" -maxdepth 1 -name '*.xml')
if [ ! -f "$pdf" ] || [ ! -f "$xml" ]; then
  fail "in $scratch/out fehlen PDF und XML: $(ls "$scratch/out")"
fi
qpdf --list-attachments "$pdf" | grep -q '^factur-x.xml' || fail "$pdf trägt kein factur-x.xml"
grep -q 'urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "$xml" ||
  fail "$xml ist keine UBL-Rechnung"

# Installed under /usr, the program finds its resources in /usr/share/tabulon: a packaged run,
# whose fresh data folder gets the templates of the package.
"$bin/tabulon-convert" "$source_dir/examples/Rechnung_RE-2025-0042.xlsx" >/dev/null 2>&1 || true
for template in config.yaml excel_mapping.yaml; do
  cmp -s "$XDG_DATA_HOME/Nordhalm/Tabulon/$template" "$root/usr/share/tabulon/$template" ||
    fail "der Datenordner hat $template nicht aus usr/share/tabulon: kein gepackter Lauf"
done

# The desktop program answers --help in German, before it would need a display.
status=0
help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin/tabulon" --help) || status=$?
[ "$status" -eq 0 ] || fail "tabulon --help endete mit Status $status"
printf '%s\n' "$help" | grep -q '^Aufruf: Tabulon' || fail "tabulon --help: $help"
printf '%s\n' "$help" | grep -q 'Excel-Datei beim Start vorauswählen' ||
  fail "tabulon --help: $help"
echo "Paket geprüft: $package"
