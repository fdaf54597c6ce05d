; the location counter wraps from $FFFF to $0000
        org  $FFFC
        fcb  1,2,3,4,5,6    ; $FFFC-$FFFF, then $0000-$0001: two blocks
        fcb  7
        org  $1000
        fill $55,$F000      ; $1000-$FFFF exactly
        fcb  8              ; at $0000: a block of its own
        org  0
        zmb  65535          ; with the next byte, a block of all 65536 addresses
        fcb  9
        fcb  10             ; at $0000 again: its offset is past $FFFF
