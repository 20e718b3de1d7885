#!/usr/bin/env python3
"""Checks that every include under src/ follows the table of allowed edges.

Usage: check_layers.py SRC_DIR TABLE_FILE [WIDGETS_INCLUDE_DIR]

The table is the fenced block marked `layers` in TABLE_FILE (ARCHITECTURE.md).
Each row names a layer (a folder under src/, or a single file) and what its
files may include: other layers (a layer named allows the layers inside it),
and `widgets` for Qt Widgets headers. A row
`NAME = LAYER` says which layer a generated header belongs to. A file belongs
to the longest layer that holds it.

Every file under SRC_DIR is read but pictures and build files (so `.inl`,
`.in` and the like count), as the preprocessor sees it: comments become
spaces and continued lines are joined first, so neither hides an include.
Every directive that includes (`#include`, `#include_next`, `#import`, also
spelt `%:`) must name its header in one of the two literal forms; one the
pattern does not match (a macro, anything else) is refused, since the header
it reaches cannot be known here.

An include names a project header when it reaches a file under SRC_DIR: a
quoted one as the compiler looks, beside the including file first, then
under SRC_DIR; an angled one under SRC_DIR. Its path is normalised, so that
`video/../sheet/x.h` is checked as `sheet/x.h`, and one not written in its
normal form is refused as well. A generated header of the table counts as
its layer; a Qt Widgets header is one of WIDGETS_INCLUDE_DIR's names or
starts with `QtWidgets`; anything else is a system header and is not
checked. A quoted include that is none of these is refused too, as it would
hide an edge, and so is any include that reaches outside SRC_DIR by `..`.

A header and its source file make one unit; units that include each other,
directly or round a longer loop, are refused too, within a layer as well.

Prints one line per refused include and exits 1 when there is one; exits 2
when the table or the arguments are unusable.
"""

import os
import re
import subprocess
import sys

# Files that hold no code: everything else under SRC_DIR is read.
SKIPPED_SUFFIXES = ('.txt', '.cmake', '.md', '.png', '.jpg', '.jpeg', '.svg', '.ico', '.qrc')
DIRECTIVE = re.compile(r'^\s*(?:#|%:)\s*(include|include_next|import)\b(.*)$')
LITERAL_NAME = re.compile(r'^\s*(?:<([^<>"]+)>|"([^<>"]+)")\s*$')
WIDGETS = 'widgets'


def fail_usage(text):
    print(f'check_layers: {text}', file=sys.stderr)
    sys.exit(2)


def read_table(path):
    """Returns ({layer: set of allowed layers}, {generated header: layer})."""
    try:
        with open(path, encoding='utf-8') as table_file:
            lines = table_file.read().splitlines()
    except OSError as error:
        fail_usage(f'cannot read {path}: {error.strerror}')
    allowed, generated = {}, {}
    inside = False
    for line in lines:
        if not inside:
            inside = line.strip() == '```layers'
            continue
        if line.strip().startswith('```'):
            break
        words = line.split('#', 1)[0].split()
        if not words:
            continue
        if len(words) == 3 and words[1] == '=':
            generated[words[0]] = words[2]
        else:
            allowed[words[0].rstrip('/')] = set(words[1:])
    if not allowed:
        fail_usage(f'no ```layers block in {path}')
    for layer, targets in allowed.items():
        unknown = targets - set(allowed) - {WIDGETS}
        if unknown:
            fail_usage(f'the row {layer} names no layer {" ".join(sorted(unknown))}')
    for header, layer in generated.items():
        if layer not in allowed:
            fail_usage(f'the generated header {header} belongs to no layer {layer}')
    return allowed, generated


def layer_of(relative_path, layers):
    """The longest layer holding the path (relative to src/), or None."""
    best = None
    for layer in layers:
        if relative_path == layer or relative_path.startswith(layer + '/'):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def allows(targets, layer):
    """Whether a row's targets allow the layer, itself or as a part of one named."""
    return any(layer == target or layer.startswith(target + '/') for target in targets)


def widgets_names(widgets_dir):
    if widgets_dir is None:
        try:
            base = subprocess.run(['pkg-config', '--variable=includedir', 'Qt6Widgets'],
                                  capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            fail_usage('no Qt Widgets include folder given and pkg-config knows none')
        widgets_dir = os.path.join(base, 'QtWidgets')
    try:
        return set(os.listdir(widgets_dir))
    except OSError as error:
        fail_usage(f'cannot list the Qt Widgets headers in {widgets_dir}: {error.strerror}')


def is_widgets_header(name, widgets):
    return name == 'QtWidgets' or name.startswith('QtWidgets/') or name in widgets


def as_preprocessed(text):
    """The text with comments turned to spaces (a block comment keeps its line
    breaks) and continued lines joined, each joined line followed by as many
    empty lines as it swallowed, so that line numbers stay those of the file.
    String and character literals are passed over, so that a comment opener
    inside one is no comment."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
            out.append(' ')
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(' ' + '\n' * text.count('\n', i, end))
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A quote after a letter or digit is a digit separator (1'000), not a literal.
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    lines = ''.join(out).split('\n')
    joined, carried = [], 0
    pending = ''
    for line in lines:
        if line.endswith('\\'):
            pending += line[:-1]
            carried += 1
            continue
        joined.append(pending + line)
        joined.extend([''] * carried)
        pending, carried = '', 0
    if pending:
        joined.append(pending)
    return joined


def includes_of(path):
    """(line number, form, name) for each include, form None when the
    directive names no header in a literal form."""
    with open(path, encoding='utf-8', errors='replace') as source:
        lines = as_preprocessed(source.read())
    for number, line in enumerate(lines, 1):
        directive = DIRECTIVE.match(line)
        if not directive:
            continue
        literal = LITERAL_NAME.match(directive.group(2))
        if not literal:
            yield number, None, directive.group(2).strip()
        elif literal.group(1) is not None:
            yield number, '<', literal.group(1)
        else:
            yield number, '"', literal.group(2)


def reached_file(form, name, including_path, src_dir):
    """The file under or outside SRC_DIR an include reaches, as the compiler
    looks (a quoted one beside the including file first), or None."""
    folders = [os.path.dirname(including_path)] if form == '"' else []
    for folder in folders + [src_dir]:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def included_layer(form, name, including_path, src_dir, allowed, generated, widgets):
    """(the layer an include reaches, '' for a system header, None if unknown;
    the path under SRC_DIR it reaches, or None)."""
    reached = reached_file(form, name, including_path, src_dir)
    if reached is not None:
        relative = os.path.relpath(reached, src_dir).replace(os.sep, '/')
        if relative.startswith('../'):
            return None, None
        return layer_of(relative, allowed), relative
    if name in generated:
        return generated[name], None
    if is_widgets_header(name, widgets):
        return WIDGETS, None
    if '..' in name.split('/'):
        return None, None
    return (None if form == '"' else ''), None


def source_files(src_dir):
    for folder, folders, files in os.walk(src_dir):
        folders.sort()
        for file_name in sorted(files):
            if not file_name.lower().endswith(SKIPPED_SUFFIXES) and file_name != 'CMakeLists.txt':
                path = os.path.join(folder, file_name)
                yield path, os.path.relpath(path, src_dir).replace(os.sep, '/')


def unit_of(relative_path):
    """A header and its source file are one unit: the path without its suffix."""
    return relative_path.rsplit('.', 1)[0]


def unit_cycles(edges):
    """The groups of two or more units that reach each other through their
    includes (strongly connected components), each sorted, in sorted order."""
    index, low, on_stack, stack, cycles = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        # Tarjan's algorithm, without recursion: (unit, its targets left to visit).
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(edges.get(target, ())))))
                elif target in on_stack:
                    low[unit] = min(low[unit], index[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == unit:
                        break
                if len(group) > 1:
                    cycles.append(sorted(group))
    return sorted(cycles)


def refused_includes(src_dir, allowed, generated, widgets):
    edges = {}
    yield from refused_edges(src_dir, allowed, generated, widgets, edges)
    for group in unit_cycles(edges):
        yield f'units that include each other: {" ".join("src/" + unit for unit in group)}'


def refused_edges(src_dir, allowed, generated, widgets, edges):
    """The refused includes; fills edges with unit -> the units it includes."""
    for path, relative in source_files(src_dir):
        own_layer = layer_of(relative, allowed)
        if own_layer is None:
            yield f'src/{relative}: belongs to no layer of the table'
            continue
        for number, form, name in includes_of(path):
            where = f'src/{relative}:{number}'
            if form is None:
                yield f'{where}: the include {name} names no header in "..." or <...>'
                continue
            target, reached = included_layer(form, name, path, src_dir, allowed, generated, widgets)
            if reached is not None and unit_of(reached) != unit_of(relative):
                edges.setdefault(unit_of(relative), set()).add(unit_of(reached))
            if target is None:
                yield f'{where}: "{name}" is no header under src/ nor a generated one of the table'
            elif target and target != own_layer and not allows(allowed[own_layer], target):
                shown = name if reached in (None, name) else f'{name}, that is {reached},'
                yield f'{where}: {own_layer} may not include {shown} ({target})'
            elif reached is not None and reached != name:
                yield f'{where}: write "{name}" as "{reached}"'


def main(arguments):
    if len(arguments) not in (2, 3):
        fail_usage('usage: check_layers.py SRC_DIR TABLE_FILE [WIDGETS_INCLUDE_DIR]')
    src_dir, table = arguments[0], arguments[1]
    if not os.path.isdir(src_dir):
        fail_usage(f'{src_dir} is no folder')
    allowed, generated = read_table(table)
    widgets = widgets_names(arguments[2] if len(arguments) == 3 else None)
    refused = list(refused_includes(src_dir, allowed, generated, widgets))
    for line in refused:
        print(line)
    if refused:
        print(f'check_layers: {len(refused)} refusal(s) by the table in {table} or by units that include each other',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
