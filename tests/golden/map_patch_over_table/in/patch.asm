; patch.asm -- a table of three words, then a patch over the last one
        org  $2000
table   fdb  $1000,$1100,$1200
        fcb  0
        org  table+4
        fdb  $1280
