; blocks that write the same addresses
        org  $2000
        fcb  1,2,3,4
        fcb  5,6,7,8
        org  $2002          ; lands on the middle of the first block
        fcb  9,9
        org  $1FFE          ; begins before it and runs into it
        fdb  $1111,$2222,$3333
        org  $3000
        fcb  $AA
        org  $3000          ; the same address again
        fcb  $BB
        org  $2FF0          ; a later block that holds an earlier one
        zmb  32
