#!/usr/bin/env python3
"""Checks that failures reach the user from one place, in the catalogue's words.

Usage: check_messages.py SRC_DIR

Three rules over the C++ files under SRC_DIR:
  - ShowMessage is called only by the message service itself, by ShowError
    and by the About box;
  - ShowError (an error value shown) is called only by the grab job, by
    start-up and by the window's preparation of a chosen video, the places
    that end a job or a start;
  - no string literal outside the catalogue (common/message_catalogue.cpp)
    holds a piece of a catalogue text: a text copied out of it would drift
    from the one that is shown. A piece is a text's run between its fields
    ({file}, {reason}, {1}..{9}) of at least MIN_PIECE characters.

Prints one line per refusal and exits 1 when there is one; exits 2 when the
catalogue cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.cpp', '.in')
CATALOGUE = 'common/message_catalogue.cpp'
MIN_PIECE = 10

# Who may call what: a file, or a folder ending in "/".
CALLERS = {
    'ShowMessage': ('common/messages.h', 'common/messages.cpp', 'common/job_error.cpp', 'ui/about_entry.cpp'),
    'ShowError': ('common/job_error.h', 'common/job_error.cpp', 'sheet/grab_job.cpp', 'startup/',
                  'ui/frm_stillreel.cpp'),
}

ENTRY = re.compile(r'\{Id::(\w+),\s*"((?:[^"\\]|\\.)*)"')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
FIELD = re.compile(r'\{(?:file|reason|[1-9])\}')


def without_comments(text):
    """The text with // and /* */ comments blanked, string literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith('//', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = n if end < 0 else end + 2
        elif text[i] in '"\'':
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def catalogue_pieces(src):
    path = os.path.join(src, CATALOGUE)
    try:
        with open(path, encoding='utf-8') as catalogue:
            entries = ENTRY.findall(catalogue.read())
    except OSError as error:
        print(f'check_messages: cannot read {path}: {error.strerror}', file=sys.stderr)
        sys.exit(2)
    if not entries:
        print(f'check_messages: no entries in {path}', file=sys.stderr)
        sys.exit(2)
    return {(name, piece) for name, text in entries for piece in FIELD.split(text) if len(piece) >= MIN_PIECE}


def allowed(relative, callers):
    return any(relative == c or (c.endswith('/') and relative.startswith(c)) for c in callers)


def check_file(relative, text, pieces):
    refusals = []
    code = without_comments(text)
    for number, line in enumerate(code.splitlines(), 1):
        for function, callers in CALLERS.items():
            if re.search(r'\b' + function + r'\s*\(', line) and not allowed(relative, callers):
                refusals.append(f'src/{relative}:{number}: {function} is called outside its places')
        if relative == CATALOGUE:
            continue
        for literal in LITERAL.findall(line):
            for name, piece in pieces:
                if piece in literal:
                    refusals.append(f'src/{relative}:{number}: "{literal}" repeats the catalogue text {name}')
    return refusals


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    src = sys.argv[1]
    pieces = catalogue_pieces(src)
    refusals = []
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src).replace(os.sep, '/')
            with open(path, encoding='utf-8', errors='replace') as source:
                refusals += check_file(relative, source.read(), pieces)
    for refusal in refusals:
        print(refusal)
    sys.exit(1 if refusals else 0)


if __name__ == '__main__':
    main()
