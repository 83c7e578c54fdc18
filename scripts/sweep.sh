#!/usr/bin/env bash
# Takes one eitool binary through a fixed set of runs on the bundled samples
# (every format and variant, edited and untouched projects, measuring,
# previews, refusals and wrong usage) and writes into OUT_DIR, per run, its
# exit code, its output with the scratch folder's path replaced by "$W", and
# the checksum of every file the runs leave behind. Two builds' sweeps are
# compared with `diff -r`: a change meant to keep the tool's behaviour shows
# no difference.
#   scripts/sweep.sh EITOOL OUT_DIR
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/sweep.sh EITOOL OUT_DIR" >&2; exit 2; }
eitool=$(realpath "$1")
out=$(realpath -m "$2")
samples=$(realpath "$(dirname "$0")/../samples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
cp "$samples"/* "$work/"
cd "$work"

step=0
# run NAME ARGS...: one run of eitool, recorded as NN-NAME.
run() {
  local name=$1
  shift
  step=$((step + 1))
  local record
  record=$(printf '%s/%02d-%s' "$out" "$step" "$name")
  (exec -a eitool "$eitool" "$@") >"$record.out" 2>"$record.err" </dev/null
  echo $? >"$record.rc"
  sed -i "s#$work#\$W#g" "$record.out" "$record.err"
}

run help --help
for command in extract insert check preview; do
  run "help-$command" "$command" --help
done

# Every format and variant, extracted.
run pak extract --format pak -C pak DATA.MTD MENU.MAD
run pak-bmp extract --format pak --tim-as-bmp -C pakbmp DATA.MTD MENU.MAD
run ofs extract --format ofs -C ofs MENU.OFS
run ofs-po extract --format ofs --text-as-po -C ofspo MENU.OFS
run ofs-po-uk extract --format ofs --text-as-po --language uk -C ofspouk MENU.OFS
run fnt extract --format fnt -C fnt FONT.TAB

# Untouched projects rebuild and check clean.
for project in pak pakbmp ofs ofspo fnt; do
  run "check-$project" check -C "out-$project" "$project/result.log"
  run "insert-$project" insert -C "out-$project" "$project/result.log"
done
run check-text-and-font check -C out-both ofs/result.log fnt/result.log
run preview-untouched preview -C out-both -o view-untouched ofs/result.log fnt/result.log

# A translation: one entry too wide, one with a glyph the font lacks, one
# that drops its printf conversion; then a measuring setting.
python3 - ofs/MENU.txt <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding="cp1251", newline="").read()
text = text.replace("New Game", "Новая игра и ещё очень длинная строка меню", 1)
text = text.replace("Sound: %d%%", "Звук", 1)
open(path, "w", encoding="cp1251", newline="").write(text)
PY
run check-translated check -C out-tr ofs/result.log fnt/result.log
run insert-translated insert -C out-tr ofs/result.log fnt/result.log
printf '[MENU.OFS]\nbox = 40\nlines = 2\noverflow = error\n' >ofs/measure.ini
run check-measured check -C out-ms ofs/result.log fnt/result.log
run check-no-measure check --no-measure -C out-nm ofs/result.log fnt/result.log
run preview-translated preview -C out-ms -o view-translated ofs/result.log fnt/result.log
rm ofs/measure.ini

# A PO translation.
python3 - ofspo/MENU.po <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
text = text.replace('msgid "Quit"\nmsgstr ""', 'msgid "Quit"\nmsgstr "Выход"', 1)
open(path, "w", encoding="utf-8").write(text)
PY
run check-po check -C out-po ofspo/result.log fnt/result.log
run insert-po insert -C out-po ofspo/result.log

# Re-extraction over an edited project is refused, and --overwrite replaces.
run reextract-refused extract --format ofs -C ofs MENU.OFS
run reextract-overwrite extract --format ofs --overwrite -C ofs MENU.OFS

# Refusals and wrong usage.
run missing-file extract --format pak -C bad NOSUCH.MTD
run wrong-format extract --format fnt -C bad MENU.OFS
run no-format extract -C bad MENU.OFS
run bad-language extract --format ofs --text-as-po --language xx_yy_zz -C bad MENU.OFS
printf '#Format: XYZ\n#Source: nowhere\nfile\n' >bad.log
run bad-log insert -C bad bad.log
run missing-log check -C bad nosuch.log
run list-missing insert -C bad --list nosuch.lst

# Every file left behind, by checksum (the preview pages too); the project
# logs name their sources by the scratch folder's path, replaced first.
find . -name '*.log' -exec sed -i "s#$work#\$W#g" {} +
find . -type f ! -name '*.log.bak*' -print0 | sort -z | xargs -0 sha256sum >"$out/files.sha256"
exit 0
