#!/usr/bin/env python3
"""Checks that every include under src/ follows the table of allowed edges.

Usage: check_layers.py SRC_DIR TABLE_FILE [WIDGETS_INCLUDE_DIR]

The table is the fenced block marked `layers` in TABLE_FILE (ARCHITECTURE.md).
Each row names a layer (a folder under src/, or a single file) and what its
files may include: other layers (a layer named allows the layers inside it),
and `widgets` for Qt Widgets headers. A row
`NAME = LAYER` says which layer a generated header belongs to. A file belongs
to the longest layer that holds it.

Both include forms are read. An include names a project header when it is a
path under SRC_DIR (or a generated header of the table); a Qt Widgets header
when it is one of WIDGETS_INCLUDE_DIR's names or starts with `QtWidgets`;
anything else is a system header and is not checked. A quoted include that is
none of these is refused too, as it would hide an edge.

Prints one line per refused include and exits 1 when there is one; exits 2
when the table or the arguments are unusable.
"""

import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cc', '.cpp', '.cxx')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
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


def included_layer(form, name, src_dir, allowed, generated, widgets):
    """The layer an include reaches, '' for a system header, None if unknown."""
    if os.path.isfile(os.path.join(src_dir, name)):
        return layer_of(name, allowed)
    if name in generated:
        return generated[name]
    if is_widgets_header(name, widgets):
        return WIDGETS
    return None if form == '"' else ''


def source_files(src_dir):
    for folder, folders, files in os.walk(src_dir):
        folders.sort()
        for file_name in sorted(files):
            if file_name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, file_name)
                yield path, os.path.relpath(path, src_dir).replace(os.sep, '/')


def refused_includes(src_dir, allowed, generated, widgets):
    for path, relative in source_files(src_dir):
        own_layer = layer_of(relative, allowed)
        if own_layer is None:
            yield f'src/{relative}: belongs to no layer of the table'
            continue
        with open(path, encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                form, name = match.groups()
                target = included_layer(form, name, src_dir, allowed, generated, widgets)
                where = f'src/{relative}:{number}'
                if target is None:
                    yield f'{where}: "{name}" is no header under src/ nor a generated one of the table'
                elif target and target != own_layer and not allows(allowed[own_layer], target):
                    yield f'{where}: {own_layer} may not include {name} ({target})'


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
        print(f'check_layers: {len(refused)} include(s) outside the table in {table}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
