#!/usr/bin/env python3
"""Writes the smallest Quake map (BSP version 29) a QuakeWorld server will start: one plane, one
node, one clip node, a solid and an empty leaf, the spawn points, no faces."""
import struct
import sys

ENTITIES = b'''{
"classname" "worldspawn"
}
{
"classname" "info_player_deathmatch"
"origin" "0 0 64"
}
{
"classname" "info_player_start"
"origin" "0 0 64"
}
{
"classname" "info_intermission"
"origin" "0 0 64"
"mangle" "0 0 0"
}
\x00'''


def lumps():
    plane = struct.pack('<4fi', 0.0, 0.0, 1.0, 0.0, 2)
    node = struct.pack('<i2h3h3hHH', 0, -2, -1, -4096, -4096, -4096, 4096, 4096, 4096, 0, 0)
    clip = struct.pack('<i2h', 0, -1, -2)
    leafs = (struct.pack('<ii3h3hHH4B', -2, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) +
             struct.pack('<ii3h3hHH4B', -1, -1, -4096, -4096, 0, 4096, 4096, 4096, 0, 0, 0, 0, 0, 0))
    model = struct.pack('<9f4i3i', -4096, -4096, -4096, 4096, 4096, 4096, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0)
    textures = struct.pack('<i', 0)
    # entities, planes, textures, vertexes, visibility, nodes, texinfo, faces, lighting,
    # clipnodes, leafs, marksurfaces, edges, surfedges, models
    return [ENTITIES, plane, textures, b'', b'', node, b'', b'', b'', clip, leafs, b'', b'', b'', model]


def build():
    head = 4 + 15 * 8
    body = bytearray()
    directory = []
    for lump in lumps():
        while (head + len(body)) % 4:
            body += b'\0'
        directory.append((head + len(body), len(lump)))
        body += lump
    return struct.pack('<i', 29) + b''.join(struct.pack('<ii', *d) for d in directory) + bytes(body)


if __name__ == '__main__':
    with open(sys.argv[1], 'wb') as out:
        out.write(build())
