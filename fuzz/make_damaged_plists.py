#!/usr/bin/env python3
"""Writes the damaged binary property lists of the corpora into fuzz/corpus/.

Shapes that once aborted or exhausted the readers: a U+0000 inside a string and inside a dictionary
key, keyed-archive dictionaries that each refer to the next one twice, an array shared at every
level (libplist copies it at every reference), and an array that contains itself. plistlib writes a
Python object referred to twice only once, which gives the sharing.

Run from anywhere: python3 fuzz/make_damaged_plists.py
"""
import pathlib
import plistlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"
# The decrypter's target encrypts the rest of an input whose first byte is odd.
ENCRYPT_FIRST = b"\x01"


def binary(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False)


def keyed_archive(objects, root):
    return binary({
        "$version": 100000,
        "$archiver": "NSKeyedArchiver",
        "$top": {"root": plistlib.UID(root)},
        "$objects": objects,
    })


class Archive:
    """The objects of a keyed archive; add() returns an object's reference number."""

    def __init__(self):
        self.objects = ["$null"]
        self.dictionary_class = self.add({"$classname": "NSMutableDictionary",
                                          "$classes": ["NSMutableDictionary", "NSDictionary", "NSObject"]})

    def add(self, value):
        self.objects.append(value)
        return len(self.objects) - 1

    def dictionary(self, entries):
        return self.add({
            "$class": plistlib.UID(self.dictionary_class),
            "NS.keys": [plistlib.UID(self.add(k)) for k, _ in entries],
            "NS.objects": [plistlib.UID(v) for _, v in entries],
        })

    def bytes(self, root):
        return keyed_archive(self.objects, root)


def backup_with_stage(stage):
    archive = Archive()
    record = archive.dictionary([("stage", archive.add(stage))])
    records = archive.dictionary([("8AB12345CD678901E", record)])
    return archive.bytes(archive.dictionary([("transactionDicts", records)]))


def doubly_referenced_dictionaries(levels):
    archive = Archive()
    # The objects are added deepest first, so every dictionary can name the next one.
    deeper = archive.dictionary([])
    for _ in range(levels - 1):
        deeper = archive.dictionary([("a", deeper), ("b", deeper)])
    return archive.bytes(deeper)


def shared_array(levels):
    array = []
    for _ in range(levels):
        array = [array, array]
    return binary(array)


def self_containing_array():
    # One object: an array whose only element is itself.
    objects = b"\xa1\x00"
    table_offset = 8 + len(objects)
    trailer = struct.pack(">6xBBQQQ", 1, 1, 1, 0, table_offset)
    return b"bplist00" + objects + bytes([8]) + trailer


def main():
    # Non-ASCII, so the key is written in UTF-16: libplist cuts an ASCII one at the NUL.
    key_with_nul = binary({"PayPal\x00APIURL\u00e9": "https://api.example.com/"})
    inputs = {
        "fuzz_userdata_file": {
            "keyed_archive_nul_in_utf16_string": backup_with_stage("Bezahlt\u00e4\x00!"),
            "keyed_archive_33_doubly_referenced_dictionaries": doubly_referenced_dictionaries(33),
            "keyed_archive_key_with_nul": key_with_nul,
            "shared_array_20_deep": shared_array(20),
            "shared_array_24_deep": shared_array(24),
            "shared_array_40_deep": shared_array(40),
            "self_containing_array": self_containing_array(),
        },
        "fuzz_decrypter": {
            "key_with_nul": ENCRYPT_FIRST + key_with_nul,
            "string_with_nul": ENCRYPT_FIRST + binary({"PayPalAPIURL": "https://api.\x00example.com/\u00e4"}),
            "shared_array_20_deep": ENCRYPT_FIRST + shared_array(20),
            "shared_array_24_deep": ENCRYPT_FIRST + shared_array(24),
            "shared_array_40_deep": ENCRYPT_FIRST + shared_array(40),
            "self_containing_array": ENCRYPT_FIRST + self_containing_array(),
        },
    }
    for target, files in inputs.items():
        for name, data in files.items():
            (CORPUS / target / name).write_bytes(data)
            print(f"{target}/{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
