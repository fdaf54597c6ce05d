again   MACRO
        nop
! again
        ENDM
! again
