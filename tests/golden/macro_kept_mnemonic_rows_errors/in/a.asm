; A body line keeps the row of its mnemonic word after its first run: a word
; that names no row is an error on every run, and the lines read after a
; body look up their own word.
put     MACRO  V
        lda    #V
        fcb    V
        bogus  V
        ENDM
any     MACRO  OP,V
        OP     V
        ENDM
! put 1
        ldx    #2
! put 3
        bogus  4
! any lda,#5
! any ldy,#6
! any fcb,7
        sta    $1234
! put 8
        end
