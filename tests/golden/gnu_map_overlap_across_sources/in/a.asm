; a.asm
        org  $4000
        fcb  1,2,3
        fcb  4
