"""Reads a MIDI file with mido and prints what a player would see, one fact a line."""
import sys

import mido

f = mido.MidiFile(sys.argv[1])
print("type", f.type)
print("tracks", len(f.tracks))
print("ticks_per_beat", f.ticks_per_beat)
print("seconds %.6f" % f.length)
now = 0
sounding = {}
notes = []
for msg in f.tracks[0]:
    now += msg.time
    if msg.type == "set_tempo":
        print("tempo", msg.tempo)
    elif msg.type == "time_signature":
        print("time_signature %d/%d" % (msg.numerator, msg.denominator))
    elif msg.type == "key_signature":
        print("key_signature", msg.key)
    elif msg.type == "program_change":
        print("program", msg.program, "channel", msg.channel)
    elif msg.type == "note_on" and msg.velocity > 0:
        sounding[msg.note] = (now, msg.velocity)
    elif msg.type == "note_off" or (msg.type == "note_on" and msg.velocity == 0):
        start, velocity = sounding.pop(msg.note)
        notes.append((start, now - start, msg.note, velocity))
    elif msg.type == "end_of_track":
        print("end", now)
for n in sorted(notes):
    print("note %d %d %d %d" % n)
