; main.asm -- the program, continued by lib.asm
; a comment line longer than 127 characters is read as two pieces; the listing counts both, the map counts the lines of the fil; and this is the second piece
        org  $0800
start   jsr  init
        jmp  start
        fcb  $FF
