#!/usr/bin/env python3
"""Writes the restore tool's table of English texts from the program's catalogue.

Usage: kvt_english_texts.py CATALOGUE.po OUTPUT.h

The entries whose references name a file under dostool/ are the tool's, and all are checked as the
DOS tool's; each that a file outside dostool/native/ uses becomes a pair of C string literals, the
Japanese key and its English form, as the catalogue writes them (its escapes are C's). The tool compiles them with the rest of its texts, so the keys are the very bytes of the
texts it prints.
"""
import re
import sys


def entries(lines):
    """Yields (references, msgid, msgstr) with each string's quoted pieces as written."""
    references, field, parts = [], None, {"msgid": [], "msgstr": []}
    for line in lines + [""]:
        line = line.rstrip("\n")
        if line.startswith("#:"):
            references += line[2:].split()
        elif line.startswith("msgid ") or line.startswith("msgstr "):
            field, rest = line.split(" ", 1)
            parts[field].append(rest[1:-1])
        elif line.startswith('"') and field:
            parts[field].append(line[1:-1])
        elif not line.strip():
            if parts["msgid"]:
                yield references, "".join(parts["msgid"]), "".join(parts["msgstr"])
            references, field, parts = [], None, {"msgid": [], "msgstr": []}


def main():
    catalogue, output = sys.argv[1], sys.argv[2]
    with open(catalogue, encoding="utf-8") as file:
        lines = file.readlines()
    tools = [(references, msgid, msgstr) for references, msgid, msgstr in entries(lines)
             if msgid and msgstr and any(ref.startswith("dostool/") for ref in references)]
    # Texts of the native build alone reach the user through the catalogue: the table, which the
    # DOS build carries too, takes only the core's and the DOS build's.
    pairs = [(msgid, msgstr) for references, msgid, msgstr in tools
             if any(ref.startswith("dostool/") and not ref.startswith("dostool/native/") for ref in references)]
    for references, msgid, msgstr in tools:
        if not msgstr.isascii():
            sys.exit(f"{catalogue}: the tool's English text for \"{msgid}\" is not plain ASCII")
        # The tool fills its texts in order: it knows no %2$d.
        if re.search(r"%[0-9]+\$", msgstr):
            sys.exit(f"{catalogue}: the tool's English text for \"{msgid}\" takes its parts out of order")
    text = ["// Made by po/kvt_english_texts.py from po/en.po; change the catalogue, not this file.",
            "#pragma once", "", "namespace kvt {", "",
            "struct EnglishText {", "    const char* japanese;", "    const char* english;", "};", "",
            "inline constexpr EnglishText kEnglishTexts[] = {"]
    text += [f'    {{"{msgid}", "{msgstr}"}},' for msgid, msgstr in pairs]
    text += ["};", "", "} // namespace kvt", ""]
    with open(output, "w", encoding="utf-8") as file:
        file.write("\n".join(text))


main()
