#!/bin/sh
# Makes gamepad.ico (one 43x44 32-bit image with its alpha channel) from the
# drawn picture, for the form's transparent game-pad picture. Run it again
# after assets/gamepad.png changes; needs ImageMagick.
set -e
here="$(cd "$(dirname "$0")" && pwd)"
convert "$here/../../../assets/gamepad.png" "$here/gamepad.ico"
