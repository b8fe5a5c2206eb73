// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/cursor.h"

// Every row is padded with spaces to cursorWidth, so a reader can index all 11 columns of it.
const char* const cursorShape[cursorHeight] = {
    "#          ", "##         ", "#o#        ", "#oo#       ", "#ooo#      ", "#oooo#     ",
    "#ooooo#    ", "#oooooo#   ", "#ooooooo#  ", "#oooooooo# ", "#ooooo#####", "#oo#oo#    ",
    "#o# #oo#   ", "##  #oo#   ", "#    #oo#  ", "     ####  ",
};
