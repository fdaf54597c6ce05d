; b.asm -- writes over the last byte of a.asm
        org  $4003
        fcb  5,6
