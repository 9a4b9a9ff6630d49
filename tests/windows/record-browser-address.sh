#!/bin/sh
# The browser of the Windows editor test's Wine prefix: winebrowser starts it with the file
# to record in (its own argument in the prefix's setting) and the address to open.
printf '%s\n' "$2" >> "$1"
