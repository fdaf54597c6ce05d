one     MACRO  V
        lda    #V
        ENDM
two     MACRO
        ldx    #2
        ENDM
three   MACRO
        ldy    #3
        ENDM
four    nop    ; M
ACRO
five    nop    ; xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxMACRO
six     nop    ; macro, Macro
! one 5
! two
! three
        nop
