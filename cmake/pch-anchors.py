#!/usr/bin/env python3
"""Lists, for each heavy header given, the project files that include it directly or through other
headers, so that CMake gives the precompiled header holding it only to targets whose own files
reach it.

usage: pch-anchors.py ROOT OUTPUT HEADER...
Each HEADER is an include path as written in the sources ("zk/engine/match_engine.h"). OUTPUT gets
one CMake `set(ZK_PCH_REACH_<n> ...)` line per header, in the order given, listing the files."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def main():
    root, output, headers = sys.argv[1], sys.argv[2], sys.argv[3:]
    files = []
    by_name = {}
    public = {}
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith('.') and d != 'build']
        for name in names:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            files.append(path)
            by_name.setdefault(name, []).append(path)
            marker = os.sep + 'include' + os.sep
            if path.endswith('.h') and marker in path:
                public[path.split(marker, 1)[1].replace(os.sep, '/')] = path

    def resolve(including, written):
        if written in public:
            return public[written]
        local = os.path.join(os.path.dirname(including), written)
        if os.path.exists(local):
            return os.path.normpath(local)
        # A header of another folder's tests or sources, found through the target's include folders:
        # any file of that name will do to decide which precompiled header pays off.
        matches = by_name.get(os.path.basename(written), [])
        return matches[0] if matches else None

    included_by = {}
    for path in files:
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
        except OSError:
            continue
        for written in INCLUDE.findall(text):
            target = resolve(path, written)
            if target is not None:
                included_by.setdefault(target, set()).add(path)

    with open(output + '.tmp', 'w') as out:
        for index, header in enumerate(headers):
            start = public.get(header)
            reach = set()
            todo = [start] if start else []
            while todo:
                current = todo.pop()
                for parent in included_by.get(current, ()):
                    if parent not in reach:
                        reach.add(parent)
                        todo.append(parent)
            listed = ' '.join('"%s"' % p.replace('\\', '/') for p in sorted(reach))
            out.write('set(ZK_PCH_REACH_%d %s)\n' % (index, listed))
    os.replace(output + '.tmp', output)


if __name__ == '__main__':
    main()
