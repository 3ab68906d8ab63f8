#!/usr/bin/env python3
"""Our DOCX output read by independent programs.

Every DOCX of the shared corpus that we read is written back by `zeda convert`; then
  - pandoc must read each written file without an error;
  - the peer word processor (headless) converts each written file to text, whose words are compared
    with the peer's text of the original. What the writer must not lose are the words of the original
    that our reader keeps (the peer's words that our own text of the original also has): their
    recall must be >= 0.99 for every document. The recall against all of the peer's words is printed
    beside it; there the reader's choices count too (tracked deletions, which the peer prints and our
    model, holding no revisions, drops).
Exits 77 (skipped) when the corpus, its reference texts, pandoc or the peer is missing.

usage: docx_roundtrip_peer.py ZEDA CORPUS_DIR REFERENCE_DIR [--keep DIR] [--verbose]
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
COMPOUND_FILE = bytes.fromhex("d0cf11e0a1b11ae1")
DEFAULT_PASSWORD = "VelvetSweatshop"
WORD = re.compile(r"\w+", re.U)


def words(text):
    return collections.Counter(w.lower() for w in WORD.findall(text))


def recall(got, want):
    common = sum((got & want).values())
    return common / sum(want.values()) if want else 1.0


def decode(raw):
    for encoding in ("utf-8-sig", "utf-16", "cp1252"):
        try:
            if encoding == "utf-16" and raw[:2] not in (b"\xff\xfe", b"\xfe\xff"):
                continue
            return raw.decode(encoding)
        except UnicodeDecodeError:
            continue
    return raw.decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zeda")
    parser.add_argument("corpus")
    parser.add_argument("refs")
    parser.add_argument("--keep")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    docs = os.path.join(args.corpus, "docx")
    refs = os.path.join(args.refs, "docx")
    peer = shutil.which("soffice") or shutil.which("libreoffice")
    pandoc = shutil.which("pandoc")
    if not os.path.isdir(docs) or not os.path.isdir(refs):
        print("skipped: no corpus or reference texts")
        return SKIP
    if not peer or not pandoc:
        print("skipped: the peer word processor or pandoc is not installed")
        return SKIP

    work = args.keep or tempfile.mkdtemp(prefix="zeda-roundtrip-")
    os.makedirs(work, exist_ok=True)
    written = []
    refused = 0
    for name in sorted(os.listdir(docs)):
        if not name.lower().endswith(".docx"):
            continue
        stem = name[:-5]
        reference = os.path.join(refs, stem + ".lo.txt")
        if not os.path.exists(reference):
            continue
        target = os.path.join(work, stem + ".docx")
        try:
            result = subprocess.run([args.zeda, "convert", os.path.join(docs, name), target],
                                    capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            print(f"FAIL {name}: zeda hangs")
            return 1
        if result.returncode != 0:
            refused += 1  # damaged or encrypted originals: the reader's business, not the writer's
            continue
        ours = os.path.join(work, stem + ".ours.txt")
        subprocess.run([args.zeda, "convert", os.path.join(docs, name), ours], capture_output=True, timeout=60)
        written.append((stem, target, reference, ours))

    failures = []
    decrypter = shutil.which("msoffcrypto-tool")
    for stem, target, _, _ in written:
        readable = target
        with open(target, "rb") as f:
            encrypted = f.read(8) == COMPOUND_FILE
        if encrypted:
            # Opened with the writers' default password, the document is saved encrypted with it
            # again; pandoc reads no encrypted packages, so it gets the package another program
            # decrypted (the peer below reads the encrypted file itself).
            if not decrypter:
                print(f"  {stem}: encrypted; pandoc not tried without msoffcrypto-tool")
                continue
            readable = os.path.join(work, stem + ".decrypted.docx")
            result = subprocess.run([decrypter, "-p", DEFAULT_PASSWORD, target, readable], capture_output=True,
                                    timeout=120)
            if result.returncode != 0:
                failures.append(f"msoffcrypto-tool cannot decrypt {stem}: "
                                f"{result.stderr.decode('utf-8', 'replace').strip()[:200]}")
                continue
        result = subprocess.run([pandoc, "-f", "docx", "-t", "plain", readable, "-o", os.devnull],
                                capture_output=True, timeout=120)
        if result.returncode != 0:
            failures.append(f"pandoc refuses {stem}: {result.stderr.decode('utf-8', 'replace').strip()[:200]}")

    texts = os.path.join(work, "peer-text")
    os.makedirs(texts, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="zeda-peer-profile-")
    batch = 20
    for i in range(0, len(written), batch):
        files = [target for _, target, _, _ in written[i:i + batch]]
        subprocess.run([peer, f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
                        "txt:Text (encoded):UTF8", "--outdir", texts] + files,
                       capture_output=True, timeout=900)
    shutil.rmtree(profile, ignore_errors=True)

    good = kept = 0
    rows = []
    for stem, _, reference, ours in written:
        peer_text = os.path.join(texts, stem + ".txt")
        if not os.path.exists(peer_text):
            rows.append((0.0, 0.0, stem, "the peer could not open it"))
            continue
        with open(peer_text, "rb") as f:
            got = words(decode(f.read()))
        with open(reference, "rb") as f:
            want = words(decode(f.read()))
        with open(ours, "rb") as f:
            read = words(decode(f.read()))
        r = recall(got, want)
        k = recall(got, want & read)
        good += r >= 0.99
        kept += k >= 0.99
        rows.append((k, r, stem, ""))

    rows.sort()
    share = good / len(written) if written else 1.0
    print(f"written {len(written)}, refused originals {refused}, pandoc failures {len(failures)}; "
          f"recall >= .99 of the words we read: {kept}/{len(written)}, "
          f"of all the peer's words: {good}/{len(written)} ({share:.1%})")
    print("  kept  all   document")
    for k, r, stem, note in rows[: (len(rows) if args.verbose else 10)]:
        print(f"  {k:.3f} {r:.3f} {stem} {note}")
    for failure in failures:
        print("FAIL", failure)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if not failures and kept == len(written) else 1


if __name__ == "__main__":
    sys.exit(main())
