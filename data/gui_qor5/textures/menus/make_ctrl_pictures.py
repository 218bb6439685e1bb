#!/usr/bin/env python3
"""Writes the device pictures of the controls screen's binding list: a keyboard, a pad and
a steering wheel, as placeholder textures of the picture size the mapping page expects.

Run from anywhere: python3 make_ctrl_pictures.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = {"ELEMENT_CTRL_KEYBOARD.PTX": (512, 256), "ELEMENT_CTRL_PAD.PTX": (512, 256),
            "ELEMENT_CTRL_STEERING.PTX": (512, 256)}


def main():
    for name, (width, height) in PICTURES.items():
        with open(os.path.join(HERE, name), "w", newline="\n") as out:
            out.write("texture %d %d\n" % (width, height))


if __name__ == "__main__":
    main()
