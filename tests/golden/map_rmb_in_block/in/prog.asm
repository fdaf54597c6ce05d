; storage reserved inside a block is a gap in the map, not data
        org  $C000
entry   lda  #0
        sta  flags
        rts
flags   rmb  1              ; reserved, no byte
buffer  rmb  $20
table   fcb  1,2,3,4
        fill $EA,20         ; one block: records of 16 bytes join
        rmb  0              ; breaks the record at the same address
        fdb  entry
        ds   3
        zmb  2
        bsz  0              ; emits nothing
