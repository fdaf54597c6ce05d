        ENDM
! last
        rts
