; A body line keeps the row of its mnemonic word after its first run: each
; run still assembles its own operand and counts its cycles, a word that
; comes from an argument is looked up on every run, and the lines read
; after a body look up their own word.
put     MACRO  V
        lda    #V
        fcb    V
        ENDM
any     MACRO  OP,V
        OP     V
        ENDM
! put 1
        ldx    #2
! put 3
        fcb    4
! any lda,#5
! any ldy,#6
! any fcb,7
        sta    $1234
! put 8
        end
