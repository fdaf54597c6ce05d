inner   MACRO  N
        LOCAL  skip
        ldx    #N
skip    dex
        bne    skip
        ENDM
outer   MACRO  COUNT
        LOCAL  top,unused
top     nop
! inner COUNT
        jmp    top
        ENDM
! outer 3
! outer 4
! inner 5
        rts
