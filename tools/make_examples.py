#!/usr/bin/env python3
"""Writes the sample files of examples/: a roadbook of one rally stage and two GPX 1.1 tracks
made for it, a deviation between notes 4 and 6 and an extension from the end of the road.

The road is a seeded random walk with smooth bends, so the files come out the same on every
run. Both GPX tracks start (and the deviation ends) a few metres off the road, as a track
recorded on the spot would.
    tools/make_examples.py [DIR]      (default: examples/)
"""
import json
import math
import random
import sys
from pathlib import Path

R = 6371000.0  # metres
START = (39.918420, 9.136580)  # the stage starts on a hillside road
POINTS = 420
STEP = 28.0  # metres between points


def move(lat, lon, heading, metres):
    """The point `metres` away from (lat, lon) towards `heading` (degrees from north)."""
    d = metres / R
    h = math.radians(heading)
    la = math.radians(lat)
    lat2 = math.asin(math.sin(la) * math.cos(d) + math.cos(la) * math.sin(d) * math.cos(h))
    lon2 = math.radians(lon) + math.atan2(math.sin(h) * math.sin(d) * math.cos(la),
                                          math.cos(d) - math.sin(la) * math.sin(lat2))
    return math.degrees(lat2), math.degrees(lon2)


def distance(a, b):
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2
    return 2 * R * math.asin(math.sqrt(h))


def bearing(a, b):
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    y = math.sin(lo2 - lo1) * math.cos(la2)
    x = math.cos(la1) * math.sin(la2) - math.sin(la1) * math.cos(la2) * math.cos(lo2 - lo1)
    return math.degrees(math.atan2(y, x)) % 360


def walk(rng, start, heading, count, step):
    """A road that winds but keeps its general direction `heading`."""
    points, turn, offset = [start], 0.0, 0.0
    for _ in range(count - 1):
        turn = max(-12.0, min(12.0, 0.85 * turn + rng.uniform(-4.5, 4.5) - 0.015 * offset))
        offset = max(-140.0, min(140.0, offset + turn))
        heading = (heading + turn) % 360
        points.append(move(*points[-1], heading, step * rng.uniform(0.8, 1.2)))
    return points, heading


def rounded(p):
    return (round(p[0], 6), round(p[1], 6))


def gpx(name, points, start_time):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<gpx version="1.1" creator="registratore di tracce" '
             'xmlns="http://www.topografix.com/GPX/1/1" '
             'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
             'xsi:schemaLocation="http://www.topografix.com/GPX/1/1 '
             'http://www.topografix.com/GPX/1/1/gpx.xsd">',
             '  <metadata>', f'    <name>{name}</name>',
             f'    <time>2026-11-02T{start_time}:00Z</time>', '  </metadata>',
             '  <trk>', f'    <name>{name}</name>', '    <trkseg>']
    hh, mm = map(int, start_time.split(':'))
    for i, (lat, lon) in enumerate(points):
        t = hh * 3600 + mm * 60 + 6 * i
        ele = 620 + 40 * math.sin(i / 17.0)
        lines.append(f'      <trkpt lat="{lat:.6f}" lon="{lon:.6f}"><ele>{ele:.1f}</ele>'
                     f'<time>2026-11-02T{t // 3600:02d}:{t // 60 % 60:02d}:{t % 60:02d}Z</time></trkpt>')
    lines += ['    </trkseg>', '  </trk>', '</gpx>', '']
    return '\n'.join(lines)


NOTES = [  # index into the track, text, junction, icons
    (0, "Partenza tappa – azzerare il parziale", None, ["partenza"]),
    (38, "Sterrato: fondo sconnesso, prudenza", None, ["sterrato", "attenzione"]),
    (77, "Bivio a T, prendere a destra verso la cava", {"tipo": "T", "uscita": "destra"},
     ["bivio"]),
    (118, "Dopo il ponte, salita ripida: tenere la marcia", None, ["ponte", "salita"]),
    (160, "Guado profondo: dopo le piogge non si passa più", None, ["guado", "pericolo"]),
    (205, "Bivio: sinistra, poi subito destra", {"tipo": "Y", "uscita": "sinistra"},
     ["bivio", "attenzione"]),
    (246, "Cancello – richiudere dopo il passaggio (proprietà privata)", None, ["cancello"]),
    (280, "Cresta panoramica, vento laterale", None, ["panorama"]),
    (318, "Incrocio: dritto, ignorare la pista a sinistra",
     {"tipo": "incrocio", "uscita": "dritto"}, ["incrocio"]),
    (352, "Discesa con tornanti, fondo scivoloso", None, ["discesa", "pericolo"]),
    (390, "Abitato: limite 50, attenzione ai pedoni", None, ["città"]),
    (419, "Fine tappa – controllo orario", None, ["arrivo"]),
]


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "examples")
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20261102)

    road, heading = walk(rng, START, 62.0, POINTS, STEP)
    road = [rounded(p) for p in road]
    km = [0.0]
    for a, b in zip(road, road[1:]):
        km.append(km[-1] + distance(a, b) / 1000)

    notes = []
    for num, (idx, testo, bivio, icons) in enumerate(NOTES, start=1):
        notes.append({"num": num, "idx": idx, "lat": road[idx][0], "lon": road[idx][1],
                      "km": round(km[idx], 2), "testo": testo, "bivio": bivio,
                      "icons": icons, "foto": None})
    roadbook = {
        "formato": "roadbook",
        "versione": 2,
        "evento": "Rally dei Tacchi",
        "tappa": {"numero": 3, "nome": "Tappa 3 – Sterrati del Gennargentu",
                  "data": "2026-11-03", "partenza": "08:30"},
        "unita": "km",
        "track": [{"lat": lat, "lon": lon} for lat, lon in road],
        "notes": notes,
        "creato_con": "editor di roadbook, esportazione JSON",
    }
    with open(out / "tappa3.json", "w", encoding="utf-8", newline="\n") as f:
        json.dump(roadbook, f, ensure_ascii=False, indent=2)
        f.write("\n")

    # Deviation: from note 4 to note 6 by a detour that bulges out to the north.
    a, b = road[NOTES[3][0]], road[NOTES[5][0]]
    count = 70
    direct = bearing(a, b)
    span = distance(a, b)
    detour = []
    for i in range(count):
        t = i / (count - 1)
        along = move(*a, direct, span * t)
        side = 380.0 * math.sin(math.pi * t) + rng.uniform(-3.0, 3.0)
        detour.append(move(*along, (direct - 90) % 360, side))
    detour[0] = move(*a, 200.0, 3.5)
    detour[-1] = move(*b, 20.0, 4.0)
    with open(out / "deviazione.gpx", "w", encoding="utf-8", newline="\n") as f:
        f.write(gpx("Variante per il guado chiuso", [rounded(p) for p in detour], "09:10"))

    # Extension: from the end of the road, on along the same valley.
    first = move(*road[-1], 300.0, 2.5)
    ext, _ = walk(rng, first, heading, 90, STEP)
    with open(out / "prolungamento.gpx", "w", encoding="utf-8", newline="\n") as f:
        f.write(gpx("Trasferimento al parco assistenza", [rounded(p) for p in ext], "11:40"))

    print(f"track {len(road)} points, {len(notes)} notes; deviation {len(detour)} points "
          f"from idx {NOTES[3][0]} to idx {NOTES[5][0]}; extension {len(ext)} points")


if __name__ == "__main__":
    main()
