#!/usr/bin/env bash
# Seeds for zeda_fuzz_DocxParts from real documents: each package's parts in the order the target
# reads them, joined by NUL bytes, with header and footer references renamed to the target's fixed
# relation ids. Usage: fuzz/docx-part-seeds.sh DIR_OF_DOCX OUT_DIR
set -euo pipefail
in="$1"
out="$2"
mkdir -p "$out"
parts=(word/document.xml word/styles.xml word/numbering.xml word/footnotes.xml word/endnotes.xml
       word/header1.xml word/footer1.xml word/settings.xml word/comments.xml)
for f in "$in"/*.docx; do
  unzip -l "$f" word/document.xml >/dev/null 2>&1 || continue
  {
    first=1
    for p in "${parts[@]}"; do
      [ $first = 1 ] || printf '\0'
      first=0
      unzip -p "$f" "$p" 2>/dev/null | tr -d '\000' |
        sed -E 's/(<w:headerReference[^>]*r:id=")[^"]*/\1rId5/g; s/(<w:footerReference[^>]*r:id=")[^"]*/\1rId6/g' || true
    done
  } > "$out/$(basename "$f" .docx).parts"
done
