#!/usr/bin/env python3
"""Where the stub's bytes go: each section of sfx.exe split by contributor, from the link map the build writes.

Usage: bench/stub_size.py [BUILD_DIR]   (default build/win32; reads BUILD_DIR/sfx.exe and BUILD_DIR/sfx.map)
       bench/stub_size.py EXE MAP

Contributors: our objects one by one, the C runtime and libgcc, the base relocations, the import libraries by DLL
(descriptors, name tables and the jump stubs in .text), alignment padding inside a section, and the resources by
type (read from the resource directory itself). The file adds the headers (as the post-link layout step leaves
them) and each section's padding to the file alignment.
"""
import re
import struct
import sys
from collections import defaultdict
from pathlib import Path


def pe_layout(exe):
    data = Path(exe).read_bytes()
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    sections = struct.unpack_from('<H', data, pe + 6)[0]
    optional_size = struct.unpack_from('<H', data, pe + 20)[0]
    optional = pe + 24
    file_alignment = struct.unpack_from('<I', data, optional + 36)[0]
    size_of_headers = struct.unpack_from('<I', data, optional + 60)[0]
    table = optional + optional_size
    result = []
    for i in range(sections):
        s = table + 40 * i
        name = data[s:s + 8].rstrip(b'\0').decode()
        virtual_size, _, raw_size, _ = struct.unpack_from('<IIII', data, s + 8)
        result.append((name, virtual_size, raw_size))
    return len(data), size_of_headers, file_alignment, result


RESOURCE_TYPES = {3: 'icon images', 5: 'dialog templates', 10: 'data (RCDATA)', 14: 'icon group',
                  16: 'version information', 24: 'manifest'}


def resource_breakdown(exe):
    """{resource type: bytes of its data} for the image's resource directory, and the directories' own bytes."""
    data = Path(exe).read_bytes()
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    optional = pe + 24
    rva, size = struct.unpack_from('<II', data, optional + 96 + 2 * 8)
    sections = struct.unpack_from('<H', data, pe + 6)[0]
    table = optional + struct.unpack_from('<H', data, pe + 20)[0]
    base = None
    for i in range(sections):
        _, address, _, raw = struct.unpack_from('<IIII', data, table + 40 * i + 8)
        if address == rva:
            base = raw
    if base is None or size == 0:
        return {}
    sizes = defaultdict(int)

    def entries(offset):
        named, ids = struct.unpack_from('<HH', data, base + offset + 12)
        return [struct.unpack_from('<II', data, base + offset + 16 + 8 * i) for i in range(named + ids)]

    for type_id, names in entries(0):
        label = RESOURCE_TYPES.get(type_id, f'type {type_id}') if type_id < 0x80000000 else 'named types'
        for _, languages in entries(names & 0x7FFFFFFF):
            for _, entry in entries(languages & 0x7FFFFFFF):
                sizes[label] += struct.unpack_from('<I', data, base + entry + 4)[0]
    sizes['directories, names and alignment'] = size - sum(sizes.values())
    return sizes


def contributor(path):
    """A short name for an input file of the link map."""
    base = re.sub(r'.*/', '', path)
    m = re.match(r'lib(\w+?)\.a\((.*)\)$', base)
    if m:
        library, member = m.groups()
        if library in ('mingw32', 'mingwex', 'gcc') or re.match(r'lib32_libmsvcrt_(extra|common)', member):
            return 'C runtime: lib' + library + '.a(' + re.sub(r'^lib32_lib\w+?_a-', '', member) + ')'
        return 'imports: ' + library
    if base in ('crt2.o', 'crtbegin.o', 'crtend.o', 'dllcrt2.o'):
        return 'C runtime: ' + base
    m = re.match(r'objects\.a\((.*?)(\.cpp)?\.obj\)$', base)
    if m:
        return 'ours: ' + m.group(1)
    if base.endswith('.res') or base.endswith('.res.obj'):
        return 'resources: ' + base
    return base


def map_contributions(map_path):
    """{output section: {contributor: bytes}} over the allocated output sections of a GNU ld map."""
    lines = Path(map_path).read_text(errors='replace').splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith('Linker script and memory map'))
    sections = defaultdict(lambda: defaultdict(int))
    current = None
    pending = None
    for line in lines[start:]:
        m = re.match(r'^(\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)', line)
        if m:
            current = m.group(1)[:8]
            pending = None
            continue
        if re.match(r'^(\.\S+)\s*$', line) or re.match(r'^\S', line):
            current = line.split()[0][:8] if line.startswith('.') else None
            continue
        if current is None:
            continue
        m = re.match(r'^ \*fill\*\s+0x[0-9a-f]+\s+0x([0-9a-f]+)', line)
        if m:
            sections[current]['padding inside the section'] += int(m.group(1), 16)
            continue
        m = re.match(r'^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)', line)
        if m:
            # ld writes the base relocations itself and names their input "dll stuff".
            who = 'base relocations' if m.group(1) == '.reloc' else contributor(m.group(4))
            sections[current][who] += int(m.group(3), 16)
            pending = None
            continue
        m = re.match(r'^ (\.\S+)$', line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r'^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$', line)
        if m and pending:
            sections[current][contributor(m.group(3))] += int(m.group(2), 16)
            pending = None
    return sections


def main():
    args = sys.argv[1:]
    if len(args) == 2:
        exe, map_path = args
    else:
        build = Path(args[0] if args else 'build/win32')
        exe, map_path = build / 'sfx.exe', build / 'sfx.map'
    file_size, headers, alignment, layout = pe_layout(exe)
    contributions = map_contributions(map_path)
    print(f'{exe}: {file_size} bytes, file alignment {alignment}')
    print(f'  {"headers (DOS program, settings block, PE headers)":<52} {headers:>7}')
    for name, virtual_size, raw_size in layout:
        print(f'  {name:<52} {raw_size:>7}   ({virtual_size} in memory)')
        parts = contributions.get(name, {})
        if name == '.rsrc':
            parts = resource_breakdown(exe) or parts
        grouped = defaultdict(int)
        for who, size in parts.items():
            key = who
            if who.startswith('imports: '):
                key = 'imports'
            elif who.startswith('C runtime'):
                key = 'C runtime and libgcc'
            grouped[key] += size
        for key, size in sorted(grouped.items(), key=lambda item: -item[1]):
            if size:
                print(f'      {key:<48} {size:>7}')
        used = sum(parts.values())
        if raw_size > used and raw_size > 0:
            print(f'      {"padding to the file alignment":<48} {raw_size - min(used, raw_size):>7}')
    ours = defaultdict(int)
    runtime = defaultdict(int)
    imports = defaultdict(int)
    in_file = {name for name, _, raw_size in layout if raw_size > 0}
    for name, parts in contributions.items():
        if name not in in_file:
            continue  # .bss: memory only
        for who, size in parts.items():
            if who.startswith('ours: '):
                ours[who[6:]] += size
            elif who.startswith('C runtime'):
                runtime[who[11:]] += size
            elif who.startswith('imports: '):
                imports[who[9:]] += size
    for title, table in (('our objects in the file', ours), ('C runtime and libgcc in the file', runtime),
                         ('imports by library (.idata and the jump stubs)', imports)):
        if not table:
            continue
        print(f'{title}: {sum(table.values())}')
        for who, size in sorted(table.items(), key=lambda item: -item[1]):
            print(f'  {who:<50} {size:>7}')


if __name__ == '__main__':
    main()
