; b.asm: errors, a warning and an invocation of the macro of a.asm
start   ldx    #1
        bogus  2
! store 1,$0200
count   equ    5
count   set    6
        fcb    256
        lda    ($12)
        rts
